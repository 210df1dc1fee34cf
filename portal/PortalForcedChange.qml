import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Portal

// The first sign-in with a temporary password: the employee picks their own before the portal opens.
AuthCard {
    id: screen

    required property PortalViewModel portal

    title: qsTr("Choose your password")
    subtitle: qsTr("Your account was set up with a temporary password. Pick your own to continue.")
    errorText: portal.errorText

    function submit() {
        portal.changeTemporaryPassword(temporaryField.text, newField.text, confirmField.text);
    }

    LabeledField {
        id: temporaryField
        objectName: "temporaryField"
        label: qsTr("Temporary password")
        placeholder: qsTr("The one you were given")
        password: true
        onAccepted: screen.submit()
        Component.onCompleted: input.forceActiveFocus()
    }
    LabeledField {
        id: newField
        objectName: "newField"
        label: qsTr("New password")
        placeholder: qsTr("At least 12 characters")
        password: true
        onAccepted: screen.submit()
    }
    LabeledField {
        id: confirmField
        objectName: "confirmField"
        label: qsTr("Confirm new password")
        placeholder: qsTr("Repeat your new password")
        password: true
        onAccepted: screen.submit()
    }
    Button {
        objectName: "submitButton"
        Layout.fillWidth: true
        highlighted: true
        enabled: !screen.portal.busy
        text: screen.portal.busy ? qsTr("Saving…") : qsTr("Set password & continue")
        onClicked: screen.submit()
    }
    Button {
        objectName: "signOutLink"
        flat: true
        text: qsTr("Sign out")
        onClicked: screen.portal.signOut()
    }
}
