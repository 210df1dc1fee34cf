import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The identity warning in the panel's header: what the server saw, and the three remedies — register
// the other computer, adopt its address, or dismiss the warning.
Rectangle {
    id: card

    required property WorkstationPanelModel model
    // Whether the host can open the add-workstation dialog.
    property bool canRegister: false
    readonly property var texts: model.card
    readonly property color toneColor: Tone.color(texts.tone !== undefined ? texts.tone : "warning")

    objectName: "identityCard"
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Tone.tint(texts.tone !== undefined ? texts.tone : "warning", Theme.dark ? 0.18 : 0.08)
    border.color: toneColor
    Accessible.role: texts.alert === true ? Accessible.AlertMessage : Accessible.StatusBar
    Accessible.name: (texts.headline !== undefined ? texts.headline : "") + " " + (texts.detail !== undefined ? texts.detail : "")

    ColumnLayout {
        id: column

        anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                Layout.alignment: Qt.AlignTop
                name: "warning"
                color: card.toneColor
                size: 18
            }
            Label {
                objectName: "cardHeadline"
                Layout.fillWidth: true
                text: card.texts.headline !== undefined ? card.texts.headline : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
                font.weight: Font.DemiBold
            }
            IconButton {
                objectName: "dismissWarningButton"
                Layout.alignment: Qt.AlignTop
                visible: card.texts.canDismiss === true
                enabled: !card.model.cardBusy
                iconName: "close"
                iconSize: 16
                label: qsTr("Dismiss warning")
                ToolTip.text: qsTr("Dismiss")
                onClicked: card.model.dismissWarning()
            }
        }
        Label {
            objectName: "cardDetail"
            Layout.fillWidth: true
            text: card.texts.detail !== undefined ? card.texts.detail : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }

        Flow {
            Layout.fillWidth: true
            visible: !card.model.adoptConfirming
            spacing: 8

            Button {
                objectName: "registerButton"
                visible: card.canRegister && card.texts.registerLabel !== undefined && card.texts.registerLabel !== ""
                enabled: !card.model.cardBusy
                text: card.texts.registerLabel !== undefined ? card.texts.registerLabel : ""
                onClicked: card.model.registerAsNew()
            }
            Button {
                objectName: "adoptButton"
                visible: card.texts.adoptLabel !== undefined && card.texts.adoptLabel !== ""
                enabled: !card.model.cardBusy
                text: card.texts.adoptLabel !== undefined ? card.texts.adoptLabel : ""
                onClicked: card.model.askAdopt()
            }
        }

        // The adoption's confirmation, inside the card.
        ColumnLayout {
            Layout.fillWidth: true
            visible: card.model.adoptConfirming
            spacing: 8

            Label {
                objectName: "adoptQuestion"
                Layout.fillWidth: true
                text: card.texts.adoptQuestion !== undefined ? card.texts.adoptQuestion : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "adoptConfirmButton"
                    enabled: !card.model.cardBusy
                    highlighted: true
                    Material.accent: card.toneColor
                    text: card.texts.adoptConfirmLabel !== undefined ? card.texts.adoptConfirmLabel : ""
                    onClicked: card.model.confirmAdopt()
                }
                Button {
                    enabled: !card.model.cardBusy
                    flat: true
                    text: qsTr("Cancel")
                    onClicked: card.model.cancelAdopt()
                }
            }
        }

        Label {
            objectName: "cardError"
            Layout.fillWidth: true
            visible: card.model.cardError !== ""
            text: card.model.cardError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }
    }
}
