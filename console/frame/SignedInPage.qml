import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// The signed-in console until its sections arrive: who is signed in, and the way out.
Rectangle {
    id: page

    required property ConsoleSession session

    color: Theme.background

    Rectangle {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        height: 64
        color: Theme.surface
        border.color: Theme.border

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 24
            anchors.rightMargin: 24
            spacing: 12

            Label {
                text: "KorvaneTeam"
                font.pixelSize: 18
                font.weight: Font.DemiBold
                color: Theme.text
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                text: Theme.dark ? qsTr("Light") : qsTr("Dark")
                Accessible.name: qsTr("Toggle colour theme")
                ToolTip.visible: hovered
                ToolTip.text: Theme.dark ? qsTr("Switch to light mode") : qsTr("Switch to dark mode")
                onClicked: Theme.toggle()
            }
            Rectangle {
                width: 36
                height: 36
                radius: 18
                color: Theme.accent
                Label {
                    anchors.centerIn: parent
                    text: page.session.initials
                    color: Theme.accentText
                    font.weight: Font.DemiBold
                }
            }
            Label {
                text: page.session.displayName
                color: Theme.text
            }
            Button {
                text: page.session.signingOut ? qsTr("Signing out…") : qsTr("Sign out")
                enabled: !page.session.signingOut
                onClicked: page.session.signOut()
            }
        }
    }

    PlaceholderPage {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        heading: qsTr("Signed in as %1").arg(page.session.displayName || qsTr("an administrator"))
        explanation: qsTr("The console's sections are not available in this build yet.")
    }
}
