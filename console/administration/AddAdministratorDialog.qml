pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Administration

// "Add Administrator": the form, then the success screen. The typed password is dropped on closing.
Dialog {
    id: dialog

    required property ApiClient api
    // The organisations with "— Unassigned —" first.
    property var organisationChoices: []
    readonly property AddAdministratorForm form: addForm

    signal created()

    modal: true
    width: 520
    padding: 24
    closePolicy: addForm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    title: addForm.done ? "" : qsTr("Add Administrator")

    onOpened: nameField.forceActiveFocus()
    onClosed: addForm.clear()

    AddAdministratorForm {
        id: addForm
        api: dialog.api
        onCreated: dialog.created()
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        visible: !addForm.done

        Label {
            text: qsTr("Grant portal access to a new admin")
            color: Theme.textMuted
        }

        Label { text: qsTr("FULL NAME *"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextField {
            id: nameField
            objectName: "nameField"
            Layout.fillWidth: true
            text: addForm.displayName
            onTextEdited: addForm.displayName = text
            Accessible.name: qsTr("Full name")
        }
        Label { objectName: "nameError"; visible: text !== ""; text: addForm.nameError; color: Theme.danger; font.pixelSize: 12 }

        Label { text: qsTr("WORK EMAIL *"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextField {
            objectName: "emailField"
            Layout.fillWidth: true
            text: addForm.email
            inputMethodHints: Qt.ImhEmailCharactersOnly
            onTextEdited: addForm.email = text
            Accessible.name: qsTr("Work email")
        }
        Label { objectName: "emailError"; visible: text !== ""; text: addForm.emailError; color: Theme.danger; font.pixelSize: 12 }

        Label { text: qsTr("ROLE *"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        RowLayout {
            spacing: 4
            Repeater {
                model: [
                    { code: "SuperAdministrator", label: qsTr("Super Administrator") },
                    { code: "Administrator", label: qsTr("Administrator") },
                    { code: "ReadOnlyMonitor", label: qsTr("Read-Only Monitor") }
                ]
                delegate: RadioButton {
                    required property var modelData
                    text: modelData.label
                    checked: addForm.role === modelData.code
                    onClicked: addForm.role = modelData.code
                }
            }
        }
        Label {
            Layout.fillWidth: true
            text: addForm.roleGrantsText
            color: Theme.textMuted
            font.pixelSize: 12
        }

        Label { text: qsTr("TEMPORARY PASSWORD *"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextField {
            objectName: "passwordField"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            placeholderText: qsTr("Min 8 characters")
            text: addForm.password
            onTextEdited: addForm.password = text
            Accessible.name: qsTr("Temporary password")
        }
        Label { objectName: "passwordError"; visible: text !== ""; text: addForm.passwordError; color: Theme.danger; font.pixelSize: 12 }
        Label {
            text: qsTr("The admin will be required to change this on first login.")
            color: Theme.textMuted
            font.pixelSize: 12
        }

        Label { text: qsTr("ORGANISATION"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        ComboBox {
            objectName: "organisationField"
            Layout.fillWidth: true
            enabled: addForm.organisationChoosable
            textRole: "name"
            valueRole: "id"
            model: dialog.organisationChoices
            currentIndex: Math.max(0, indexOfValue(addForm.organizationId))
            onActivated: {
                addForm.organizationId = currentValue;
                addForm.organizationName = currentIndex > 0 ? currentText : "";
            }
            Accessible.name: qsTr("Organisation")
        }
        Label {
            Layout.fillWidth: true
            text: addForm.placementNote
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 12
        }

        Label {
            objectName: "createError"
            Layout.fillWidth: true
            visible: text !== ""
            text: addForm.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Item { Layout.fillWidth: true }
            Button {
                text: qsTr("Cancel")
                flat: true
                enabled: !addForm.busy
                onClicked: dialog.close()
            }
            Button {
                objectName: "submitButton"
                text: addForm.busy ? qsTr("Saving…") : qsTr("Add Administrator")
                highlighted: true
                enabled: !addForm.busy
                onClicked: addForm.submit()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        visible: addForm.done

        Label {
            text: qsTr("Administrator Added!")
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "successText"
            Layout.fillWidth: true
            text: addForm.successText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
        Label {
            objectName: "placementFailure"
            Layout.fillWidth: true
            visible: text !== ""
            text: addForm.placementFailure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: qsTr("Done")
            highlighted: true
            onClicked: dialog.close()
        }
    }
}
