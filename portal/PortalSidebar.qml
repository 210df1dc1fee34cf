pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The portal's side bar: the employee, the six sections with the unread badge, the promotion, "Sign Out".
Rectangle {
    id: sidebar

    required property PortalViewModel portal
    required property PortalFrameModel frame

    signal chosen()

    color: Theme.sidebar
    implicitWidth: 248

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            text: qsTr("KorvaneTeam")
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.Bold
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 10
            Avatar {
                size: 40
                photo: sidebar.portal.avatarUrl
                initials: sidebar.portal.initials
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    objectName: "sidebarName"
                    Layout.fillWidth: true
                    text: sidebar.portal.displayName
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: sidebar.portal.jobTitle || qsTr("Employee")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }

        Repeater {
            model: sidebar.frame.sections
            delegate: ItemDelegate {
                id: entry
                required property var modelData
                readonly property bool current: sidebar.frame.currentSection === modelData.id
                objectName: "nav_" + modelData.id
                Layout.fillWidth: true
                highlighted: current
                // "&" would mark a shortcut letter in a control's text.
                text: modelData.label.replace("&", "&&")
                Accessible.name: modelData.label
                onClicked: {
                    sidebar.frame.go(modelData.id, "");
                    sidebar.chosen();
                }
                Rectangle {
                    objectName: "messagesBadge"
                    visible: entry.modelData.id === "messages" && sidebar.frame.badgeText !== ""
                    anchors.right: parent.right
                    anchors.rightMargin: 12
                    anchors.verticalCenter: parent.verticalCenter
                    radius: height / 2
                    height: 20
                    width: Math.max(20, badgeLabel.implicitWidth + 10)
                    color: Theme.danger
                    Label {
                        id: badgeLabel
                        anchors.centerIn: parent
                        text: sidebar.frame.badgeText
                        color: "white"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
        }

        Item { Layout.fillHeight: true }

        Pane {
            Layout.fillWidth: true
            padding: 14
            background: Rectangle {
                radius: 12
                color: Theme.surfaceRaised
                border.color: Theme.border
            }
            ColumnLayout {
                width: parent.width
                spacing: 6
                Label {
                    Layout.fillWidth: true
                    text: qsTr("A more productive you with KorvaneTeam")
                    color: Theme.text
                    font.weight: Font.DemiBold
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Work smarter. Together.")
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }
                Button {
                    text: qsTr("See my activity")
                    onClicked: {
                        sidebar.frame.go("activity", "");
                        sidebar.chosen();
                    }
                }
            }
        }

        Button {
            objectName: "signOutButton"
            Layout.fillWidth: true
            flat: true
            text: qsTr("Sign Out")
            onClicked: sidebar.portal.signOut()
        }
    }
}
