import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Portal

// "Set a new password" from a reset link.
AuthCard {
    id: screen

    required property PortalViewModel portal

    title: qsTr("Set a new password")
    errorText: portal.errorText
    infoText: portal.infoText

    function submit() {
        portal.resetPassword(newField.text, confirmField.text);
    }

    LabeledField {
        id: newField
        objectName: "newField"
        visible: !screen.portal.resetDone
        label: qsTr("New password")
        placeholder: qsTr("At least 12 characters")
        password: true
        onAccepted: screen.submit()
        Component.onCompleted: input.forceActiveFocus()
    }
    LabeledField {
        id: confirmField
        objectName: "confirmField"
        visible: !screen.portal.resetDone
        label: qsTr("Confirm new password")
        placeholder: qsTr("Re-enter it")
        password: true
        onAccepted: screen.submit()
    }
    Button {
        objectName: "submitButton"
        visible: !screen.portal.resetDone
        Layout.fillWidth: true
        highlighted: true
        enabled: !screen.portal.busy
        text: screen.portal.busy ? qsTr("Saving…") : qsTr("Set new password")
        onClicked: screen.submit()
    }
    Button {
        objectName: "goToSignIn"
        visible: screen.portal.resetDone
        Layout.fillWidth: true
        highlighted: true
        text: qsTr("Go to sign in")
        onClicked: screen.portal.leaveReset()
    }
    Button {
        objectName: "backToSignIn"
        visible: !screen.portal.resetDone
        flat: true
        text: qsTr("Back to sign in")
        onClicked: screen.portal.leaveReset()
    }
}
