import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Administration

// "Reset Password" for one administrator. The typed passwords are dropped on closing.
Dialog {
    id: dialog

    required property ApiClient api
    property string displayName: ""
    property string email: ""
    readonly property ResetPasswordForm form: resetForm

    function openFor(id: string, name: string, address: string) {
        resetForm.clear();
        resetForm.administratorId = id;
        displayName = name;
        email = address;
        open();
    }

    modal: true
    width: 460
    padding: 24
    closePolicy: resetForm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    title: resetForm.done ? "" : qsTr("Reset Password")

    onOpened: if (!resetForm.done) newField.forceActiveFocus()
    onClosed: resetForm.clear()

    ResetPasswordForm {
        id: resetForm
        api: dialog.api
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        visible: !resetForm.done

        Label {
            Layout.fillWidth: true
            text: dialog.displayName + " · " + dialog.email
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.textMuted
        }
        Label { text: qsTr("NEW PASSWORD"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextField {
            id: newField
            objectName: "newPassword"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            text: resetForm.newPassword
            onTextEdited: resetForm.newPassword = text
            Accessible.name: qsTr("New password")
        }
        Label { text: qsTr("CONFIRM PASSWORD"); color: Theme.textMuted; font.pixelSize: 11; font.weight: Font.DemiBold }
        TextField {
            objectName: "confirmPassword"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            text: resetForm.confirmPassword
            onTextEdited: resetForm.confirmPassword = text
            onAccepted: resetForm.submit()
            Accessible.name: qsTr("Confirm password")
        }
        Label {
            objectName: "resetError"
            Layout.fillWidth: true
            visible: text !== ""
            text: resetForm.errorText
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
                enabled: !resetForm.busy
                onClicked: dialog.close()
            }
            Button {
                objectName: "resetButton"
                text: resetForm.busy ? qsTr("Saving…") : qsTr("Reset Password")
                highlighted: true
                enabled: !resetForm.busy
                onClicked: resetForm.submit()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        visible: resetForm.done
        Label {
            text: qsTr("Password reset successfully")
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Label {
            text: qsTr("They'll be required to change it on next login.")
            color: Theme.textMuted
        }
        Button {
            Layout.alignment: Qt.AlignRight
            text: qsTr("Close")
            highlighted: true
            onClicked: dialog.close()
        }
    }
}
