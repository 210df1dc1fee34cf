import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// UNINSTALL PASSWORD (Super Administrators): what the agent asks for before it can be removed.
//
// Properties: `api` and `vmId` (the workstation's server id), both required. The password is read once,
// when the block first shows; it stays masked until revealed, in the editor too.
Pane {
    id: block

    required property ApiClient api
    required property string vmId
    readonly property UninstallPasswordModel model: password

    padding: 16
    Material.background: Theme.surfaceRaised
    Material.elevation: 0

    UninstallPasswordModel {
        id: password
        api: block.api
        vmId: block.vmId
    }

    Component.onCompleted: password.load()

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        Label {
            text: qsTr("UNINSTALL PASSWORD")
            color: Theme.textMuted
            font.pixelSize: 11
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Required to uninstall this machine's agent. Only a Super Administrator can see or change it — the employee must ask you for it. The agent picks up a change within a few minutes.")
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 12
        }

        Label {
            objectName: "loadingText"
            visible: !password.loaded
            text: qsTr("Loading…")
            color: Theme.textMuted
        }

        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: password.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        // Showing.
        RowLayout {
            Layout.fillWidth: true
            visible: password.loaded && !password.editing
            spacing: 8

            Label {
                objectName: "shownText"
                Layout.fillWidth: true
                text: password.loadError !== "" ? password.loadError
                    : password.isSet ? password.shownText
                    : qsTr("Not set — no password required to uninstall")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: password.loadError !== "" ? Theme.danger : password.isSet ? Theme.text : Theme.textMuted
                font.family: password.isSet ? "monospace" : Theme.fontFamily
            }
            IconButton {
                objectName: "revealButton"
                visible: password.isSet
                iconName: password.revealed ? "visibility_off" : "visibility"
                label: password.revealed ? qsTr("Hide") : qsTr("Reveal")
                onClicked: password.toggleReveal()
            }
            Button {
                objectName: "copyButton"
                visible: password.isSet
                text: qsTr("Copy")
                flat: true
                onClicked: password.copy()
            }
            Button {
                objectName: "changeButton"
                text: password.isSet ? qsTr("Change") : qsTr("Set")
                onClicked: {
                    editor.text = password.editorText();
                    password.startEditing();
                    editor.forceActiveFocus();
                }
            }
        }

        // Editing.
        ColumnLayout {
            Layout.fillWidth: true
            visible: password.editing
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                TextField {
                    id: editor
                    objectName: "editor"
                    Layout.fillWidth: true
                    placeholderText: qsTr("At least 6 characters")
                    echoMode: password.revealed ? TextInput.Normal : TextInput.Password
                    Accessible.name: qsTr("Uninstall password")
                    onAccepted: password.save(text)
                    Keys.onEscapePressed: password.cancelEditing()
                }
                IconButton {
                    iconName: password.revealed ? "visibility_off" : "visibility"
                    label: password.revealed ? qsTr("Hide") : qsTr("Reveal")
                    onClicked: password.toggleReveal()
                }
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "saveButton"
                    text: password.saving ? qsTr("Saving…") : qsTr("Save")
                    highlighted: true
                    enabled: !password.saving && password.canSave(editor.text)
                    onClicked: password.save(editor.text)
                }
                Button {
                    objectName: "cancelButton"
                    text: qsTr("Cancel")
                    flat: true
                    enabled: !password.saving
                    onClicked: password.cancelEditing()
                }
                Button {
                    objectName: "clearButton"
                    visible: password.isSet
                    text: qsTr("Clear")
                    flat: true
                    enabled: !password.saving
                    onClicked: password.clear()
                }
            }
        }
    }

    // The typed text leaves the editor once it closes.
    Connections {
        target: password
        function onStateChanged() {
            if (!password.editing)
                editor.clear();
        }
    }
}
