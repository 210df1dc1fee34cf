pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Auth

// The sign-in screen: brand artwork on the left, the sign-in panel on the right.
Rectangle {
    id: screen

    required property WindowContext context
    required property ApiClient api
    property bool sessionExpired: false

    signal adminSignedIn()

    function singleSignOnCancelled() { signIn.singleSignOnCancelled(); }
    signal identityProviderRequested(url authorizeUrl)

    color: Theme.background

    SignInViewModel {
        id: signIn
        context: screen.context
        api: screen.api
        sessionExpired: screen.sessionExpired
        onAdminSignedIn: screen.adminSignedIn()
        onIdentityProviderRequested: (authorizeUrl) => screen.identityProviderRequested(authorizeUrl)
        onCodeStepShown: codeField.forceActiveFocus()
        // The reset view asks for the e-mail address only: the cursor goes there.
        onViewChanged: if (signIn.view === "forgot") emailField.forceActiveFocus()
        Component.onCompleted: start()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        BrandPanel {
            Layout.fillHeight: true
            Layout.preferredWidth: screen.width * 0.46
            visible: screen.width >= 900
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Flickable {
                anchors.fill: parent
                contentHeight: Math.max(height, panel.implicitHeight + 64)
                clip: true

                Pane {
                    id: panel

                    width: Math.min(420, parent.width - 48)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: Math.max(32, (parent.height - implicitHeight) / 2)
                    padding: 32
                    background: Rectangle {
                        radius: 16
                        color: Theme.surface
                        border.color: Theme.border
                    }

                    ColumnLayout {
                        width: parent.width
                        spacing: 14

                        Label {
                            text: signIn.title
                            font.pixelSize: 26
                            font.weight: Font.DemiBold
                            color: Theme.text
                        }
                        Label {
                            Layout.fillWidth: true
                            Layout.bottomMargin: 6
                            text: signIn.subtitle
                            color: Theme.textMuted
                            wrapMode: Text.Wrap
                        }

                        FieldLabel { text: qsTr("Email address") }
                        TextField {
                            id: emailField
                            Layout.fillWidth: true
                            placeholderText: "name@company.example"
                            text: signIn.email
                            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
                            enabled: !signIn.busy
                            onTextEdited: signIn.email = text
                            onAccepted: signIn.submit()
                            Accessible.name: qsTr("Email address")
                            Component.onCompleted: if (!signIn.emailPrefilled || signIn.view === "forgot") forceActiveFocus()
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: signIn.view === "signin"
                            spacing: 14

                            FieldLabel { text: qsTr("Password") }
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                TextField {
                                    id: passwordField
                                    Layout.fillWidth: true
                                    text: signIn.password
                                    echoMode: signIn.passwordVisible ? TextInput.Normal : TextInput.Password
                                    enabled: !signIn.busy
                                    onTextEdited: signIn.password = text
                                    onAccepted: signIn.submit()
                                    Accessible.name: qsTr("Password")
                                    Component.onCompleted: if (signIn.emailPrefilled && !signIn.codeStep) forceActiveFocus()
                                }
                                ToolButton {
                                    objectName: "passwordToggle"
                                    text: signIn.passwordVisible ? qsTr("Hide password") : qsTr("Show password")
                                    Accessible.name: text
                                    onClicked: signIn.passwordVisible = !signIn.passwordVisible
                                }
                            }

                            ColumnLayout {
                                Layout.fillWidth: true
                                visible: signIn.codeStep
                                spacing: 6
                                FieldLabel { text: qsTr("Authenticator code") }
                                TextField {
                                    id: codeField
                                    Layout.fillWidth: true
                                    placeholderText: qsTr("6-digit code or recovery code")
                                    inputMethodHints: Qt.ImhDigitsOnly
                                    text: signIn.code
                                    enabled: !signIn.busy
                                    onTextEdited: signIn.code = text
                                    onAccepted: signIn.submit()
                                    Accessible.name: qsTr("Authenticator code")
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: qsTr("Enter the code from your authenticator app, or a recovery code.")
                                    color: Theme.textMuted
                                    font.pixelSize: 12
                                    wrapMode: Text.Wrap
                                }
                            }

                            RowLayout {
                                Layout.fillWidth: true
                                CheckBox {
                                    text: qsTr("Remember me")
                                    checked: signIn.remember
                                    onToggled: signIn.remember = checked
                                    leftPadding: 0
                                }
                                Item { Layout.fillWidth: true }
                                LinkButton {
                                    text: qsTr("Forgot password?")
                                    onClicked: signIn.showView("forgot")
                                }
                            }
                        }

                        MessageLine {
                            Layout.fillWidth: true
                            text: signIn.errorText
                            tone: "error"
                        }
                        MessageLine {
                            Layout.fillWidth: true
                            text: signIn.infoText
                            tone: "information"
                        }

                        Button {
                            Layout.fillWidth: true
                            Layout.topMargin: 4
                            text: signIn.submitText
                            highlighted: true
                            enabled: !signIn.busy
                            onClicked: signIn.submit()
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: signIn.view === "signin" && signIn.connections.length > 0
                            spacing: 8

                            RowLayout {
                                Layout.fillWidth: true
                                Layout.topMargin: 6
                                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }
                                Label { text: qsTr("or continue with"); color: Theme.textMuted; font.pixelSize: 12 }
                                Rectangle { Layout.fillWidth: true; height: 1; color: Theme.border }
                            }
                            Repeater {
                                model: signIn.connections
                                delegate: Button {
                                    required property var modelData
                                    Layout.fillWidth: true
                                    text: modelData.displayName
                                    enabled: !signIn.busy && !signIn.ssoBusy
                                    Accessible.name: qsTr("Continue with %1").arg(modelData.displayName)
                                    onClicked: signIn.startSingleSignOn(modelData.id)
                                }
                            }
                        }

                        ColumnLayout {
                            Layout.fillWidth: true
                            visible: signIn.view === "forgot"
                            spacing: 10
                            Label {
                                Layout.fillWidth: true
                                text: qsTr("Administrator passwords are reset by a super administrator from the Administrators page.")
                                color: Theme.textMuted
                                font.pixelSize: 12
                                wrapMode: Text.Wrap
                            }
                            LinkButton {
                                text: qsTr("Back to sign in")
                                onClicked: signIn.showView("signin")
                            }
                        }

                        Label {
                            Layout.fillWidth: true
                            Layout.topMargin: 8
                            text: qsTr("<b>Secure sign in.</b> All access and monitoring activity is securely logged and audited.")
                            textFormat: Text.StyledText
                            color: Theme.textMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
        }
    }

    component FieldLabel: Label {
        color: Theme.text
        font.pixelSize: 13
        font.weight: Font.Medium
        Layout.bottomMargin: -8
    }

    component LinkButton: Label {
        id: link
        signal clicked()
        color: Theme.accent
        font.pixelSize: 13
        font.underline: linkArea.containsMouse
        activeFocusOnTab: true
        Accessible.role: Accessible.Link
        Keys.onReturnPressed: clicked()
        Keys.onSpacePressed: clicked()
        MouseArea {
            id: linkArea
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: link.clicked()
        }
    }

    component MessageLine: Label {
        id: line
        property string tone: "information"
        visible: text.length > 0
        wrapMode: Text.Wrap
        color: tone === "error" ? Theme.danger : Theme.info
        font.pixelSize: 13
        padding: 10
        background: Rectangle {
            radius: 8
            color: Qt.rgba(line.color.r, line.color.g, line.color.b, 0.1)
        }
    }
}
