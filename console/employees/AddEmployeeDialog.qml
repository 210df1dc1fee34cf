import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Employees

// "Add employee": the account form, then the new account's temporary password. The password is held by
// the card's view-model only while it shows; closing the dialog drops it.
Dialog {
    id: dialog

    required property EmployeeAccountsModel accounts
    required property WorkstationStore store
    property string machineId: ""

    title: qsTr("Add employee")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(520, parent ? parent.width - 48 : 520)
    closePolicy: dialog.accounts.creating ? Popup.NoAutoClose : Popup.CloseOnEscape
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surface

    onAboutToShow: {
        nameField.clear();
        emailField.clear();
        jobField.clear();
        dialog.machineId = "";
        dialog.accounts.clearCreateError();
        passwordSecret.clear();
    }
    onClosed: passwordSecret.clear()

    TemporaryPassword {
        id: passwordSecret
    }

    // The one child sizes the dialog.
    ColumnLayout {
        width: parent ? parent.width : 0
        spacing: 10

        ColumnLayout {
            Layout.fillWidth: true
            visible: !passwordSecret.shown
            spacing: 6

            Label { text: qsTr("FULL NAME"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 11 }
            TextField {
                id: nameField

                objectName: "nameField"
                Layout.fillWidth: true
                Accessible.name: qsTr("Full name")
            }
            Label { text: qsTr("EMAIL"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 11 }
            TextField {
                id: emailField

                objectName: "emailField"
                Layout.fillWidth: true
                inputMethodHints: Qt.ImhEmailCharactersOnly
                Accessible.name: qsTr("Email")
            }
            Label { text: qsTr("JOB TITLE (optional)"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 11 }
            TextField {
                id: jobField

                objectName: "jobField"
                Layout.fillWidth: true
                Accessible.name: qsTr("Job title")
            }
            Label { text: qsTr("ASSIGNED MACHINE"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 11 }
            WorkstationPicker {
                objectName: "machinePicker"
                Layout.fillWidth: true
                store: dialog.store
                labelPattern: "{name} · {dept}"
                placeholderText: qsTr("Select a machine…")
                currentId: dialog.machineId
                onChosen: (workstationId, label) => dialog.machineId = workstationId
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("The employee's activity and their GitHub Guard policy key on this machine.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: 12
            }
            Label {
                objectName: "createError"
                Layout.fillWidth: true
                visible: text !== ""
                text: dialog.accounts.createError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
            Button {
                objectName: "createButton"
                Layout.fillWidth: true
                text: dialog.accounts.creating ? qsTr("Creating…") : qsTr("Create account & generate password")
                highlighted: true
                enabled: !dialog.accounts.creating
                onClicked: dialog.accounts.create(nameField.text, emailField.text, dialog.machineId, jobField.text, passwordSecret)
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("The account is created active with a one-time temporary password shown next, for you to hand over. The employee changes it on first sign-in.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: 12
            }
        }

        TemporaryPasswordCard {
            Layout.fillWidth: true
            visible: passwordSecret.shown
            secret: passwordSecret
            onDone: dialog.close()
        }
    }
}
