import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// "Save to this computer": where the server's waiting media stand, and inside the desktop app the
// folder, "Save now" and start at login. Its edge colour is the panel's tone.
Rectangle {
    id: panel

    required property MediaArchiveSync engine
    readonly property SavePanelModel model: panelModel
    readonly property color toneColor: panelModel.tone === "danger" ? Theme.danger
                                     : panelModel.tone === "warning" ? Theme.warning : Theme.success

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: Theme.surface
    border.color: toneColor
    border.width: 1

    SavePanelModel {
        id: panelModel
        engine: panel.engine
    }

    Component.onCompleted: panelModel.shown()
    Component.onDestruction: panelModel.hidden()

    Rectangle {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        width: 4
        radius: 2
        color: panel.toneColor
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        anchors.leftMargin: 20
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Label {
                objectName: "panelTitle"
                text: qsTr("Save to this computer")
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
                font.pixelSize: 15
            }
            Label {
                objectName: "savingLabel"
                visible: panelModel.running
                text: qsTr("Saving…")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "saveNowButton"
                visible: panelModel.showSaveNow
                enabled: !panelModel.running
                text: qsTr("Save now")
                onClicked: panelModel.saveNow()
            }
        }

        Label {
            objectName: "alert"
            Layout.fillWidth: true
            visible: text !== ""
            text: panelModel.alertText
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
            font.weight: Font.Medium
        }

        ProgressBar {
            objectName: "passProgress"
            Layout.fillWidth: true
            visible: panelModel.running
            value: panelModel.progress
        }
        Label {
            Layout.fillWidth: true
            visible: panelModel.running && text !== ""
            text: panelModel.progressText
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }

        Label {
            objectName: "summary"
            Layout.fillWidth: true
            text: panelModel.summaryText
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Label {
                objectName: "folderText"
                Layout.fillWidth: true
                text: panelModel.folderText
                textFormat: Text.PlainText
                color: panelModel.insideDesktopApp ? Theme.text : Theme.textMuted
                wrapMode: Text.WrapAnywhere
            }
            Button {
                objectName: "folderButton"
                visible: panelModel.insideDesktopApp
                text: panelModel.folderButtonLabel
                onClicked: panelModel.chooseFolder()
            }
        }

        CheckBox {
            objectName: "autostartOption"
            visible: panelModel.insideDesktopApp && panelModel.autostartKnown
            checked: panelModel.autostartEnabled
            text: qsTr("Start with Windows (keeps saving in the background)")
            // Shows what the desktop app reports, not the click.
            onClicked: {
                checked = Qt.binding(() => panelModel.autostartEnabled);
                panelModel.toggleAutostart();
            }
        }

        Label {
            objectName: "sessionText"
            Layout.fillWidth: true
            visible: text !== ""
            text: panelModel.sessionText
            textFormat: Text.PlainText
            color: Theme.textMuted
        }

        Label {
            objectName: "errorLine"
            Layout.fillWidth: true
            visible: text !== ""
            text: panelModel.errorText
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
    }
}
