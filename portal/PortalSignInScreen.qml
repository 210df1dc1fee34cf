import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Employee Portal": sign-in, registration with a workstation code, or the forgotten-password request.
AuthCard {
    id: screen

    required property PortalViewModel portal
    readonly property string mode: portal.mode

    title: qsTr("Employee Portal")
    subtitle: mode === "register" ? qsTr("Register with your workstation code")
            : mode === "forgot" ? qsTr("We'll email you a reset link")
            : qsTr("Sign in to your workspace")
    errorText: portal.errorText
    infoText: portal.infoText

    function submit() {
        if (mode === "register")
            portal.registerAccount(nameField.text, emailField.text, passwordField.text, codeField.text, jobField.text);
        else if (mode === "forgot")
            portal.forgotPassword(emailField.text);
        else
            portal.signIn(emailField.text, passwordField.text);
    }

    Connections {
        target: screen.portal
        function onRegistered() { passwordField.text = ""; }
    }

    LabeledField {
        id: nameField
        objectName: "nameField"
        visible: screen.mode === "register"
        label: qsTr("Full name")
        onAccepted: screen.submit()
    }
    LabeledField {
        id: emailField
        objectName: "emailField"
        label: qsTr("Email")
        input.inputMethodHints: Qt.ImhEmailCharactersOnly
        onAccepted: screen.submit()
        Component.onCompleted: input.forceActiveFocus()
    }
    LabeledField {
        id: passwordField
        objectName: "passwordField"
        visible: screen.mode !== "forgot"
        label: qsTr("Password")
        password: true
        placeholder: screen.mode === "register" ? qsTr("At least 12 characters") : ""
        onAccepted: screen.submit()
    }
    LabeledField {
        id: codeField
        objectName: "codeField"
        visible: screen.mode === "register"
        label: qsTr("Workstation code")
        placeholder: qsTr("e.g. VM-0042")
        hint: qsTr("The code your administrator gave you for your machine.")
        onAccepted: screen.submit()
    }
    LabeledField {
        id: jobField
        objectName: "jobField"
        visible: screen.mode === "register"
        label: qsTr("Job title (optional)")
        onAccepted: screen.submit()
    }

    Button {
        objectName: "submitButton"
        Layout.fillWidth: true
        highlighted: true
        enabled: !screen.portal.busy
        text: screen.portal.busy ? qsTr("Please wait…")
            : screen.mode === "register" ? qsTr("Create Account")
            : screen.mode === "forgot" ? qsTr("Send reset link")
            : qsTr("Sign In")
        onClicked: screen.submit()
    }

    Button {
        objectName: "forgotLink"
        visible: screen.mode === "signIn"
        flat: true
        text: qsTr("Forgot your password?")
        onClicked: screen.portal.setMode("forgot")
    }

    RowLayout {
        spacing: 0
        Label {
            color: Theme.textMuted
            text: screen.mode === "register" ? qsTr("Already have an account? ")
                : screen.mode === "forgot" ? qsTr("Remembered it? ")
                : qsTr("New here? ")
        }
        Button {
            objectName: "switchModeLink"
            flat: true
            text: screen.mode === "signIn" ? qsTr("Register") : qsTr("Sign in")
            onClicked: screen.portal.setMode(screen.mode === "signIn" ? "register" : "signIn")
        }
    }
}
