pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// The product mark, one entry per visible section and the administrator's profile block. Collapsed, it
// shows the marks only, with the labels as tooltips.
Rectangle {
    id: sidebar

    required property FrameViewModel frame
    required property ConsoleSession session
    property bool collapsed: false
    property bool collapsible: false

    signal sectionChosen(string id)
    signal collapseToggled()

    color: Theme.sidebar

    Rectangle {
        anchors.right: parent.right
        width: 1
        height: parent.height
        color: Theme.border
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Layout.bottomMargin: 16
            Layout.topMargin: 4
            spacing: 10

            Rectangle {
                Layout.preferredWidth: 36
                Layout.preferredHeight: 36
                Layout.alignment: sidebar.collapsed ? Qt.AlignHCenter : Qt.AlignLeft
                radius: 10
                color: Theme.accent
                Label {
                    anchors.centerIn: parent
                    text: "K"
                    color: Theme.accentText
                    font.pixelSize: 18
                    font.weight: Font.Bold
                }
            }
            ColumnLayout {
                visible: !sidebar.collapsed
                Layout.fillWidth: true
                spacing: 0
                Label {
                    text: "KorvaneTeam"
                    color: Theme.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Workstation Monitoring Console")
                    color: Theme.textMuted
                    font.pixelSize: 11
                    elide: Text.ElideRight
                }
            }
        }

        ListView {
            id: entries
            objectName: "sectionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 2
            model: sidebar.frame.visibleSections
            boundsBehavior: Flickable.StopAtBounds

            delegate: ItemDelegate {
                id: entry

                required property var modelData
                readonly property bool current: modelData.id === sidebar.frame.currentSection

                width: ListView.view.width
                height: 40
                hoverEnabled: true
                Accessible.name: modelData.label
                ToolTip.visible: sidebar.collapsed && hovered
                ToolTip.text: modelData.label
                onClicked: sidebar.sectionChosen(modelData.id)

                background: Rectangle {
                    radius: 8
                    color: entry.current ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.14)
                         : entry.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.06)
                         : "transparent"
                }
                contentItem: RowLayout {
                    spacing: 12
                    Icon {
                        Layout.preferredWidth: 26
                        Layout.preferredHeight: 26
                        Layout.alignment: sidebar.collapsed ? Qt.AlignHCenter : Qt.AlignLeft
                        name: entry.modelData.icon
                        size: 20
                        color: entry.current ? Theme.accent : Theme.textMuted
                    }
                    Label {
                        visible: !sidebar.collapsed
                        Layout.fillWidth: true
                        text: entry.modelData.label
                        color: entry.current ? Theme.accent : Theme.text
                        font.pixelSize: 14
                        font.weight: entry.current ? Font.DemiBold : Font.Normal
                        elide: Text.ElideRight
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 1
            color: Theme.border
        }

        RowLayout {
            objectName: "profileBlock"
            Layout.fillWidth: true
            Layout.topMargin: 8
            spacing: 10

            AdministratorAvatar {
                objectName: "sidebarAvatar"
                Layout.alignment: sidebar.collapsed ? Qt.AlignHCenter : Qt.AlignLeft
                session: sidebar.session
                size: 36
            }
            ColumnLayout {
                visible: !sidebar.collapsed
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: sidebar.session.displayName
                    color: Theme.text
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Label {
                    Layout.fillWidth: true
                    text: sidebar.frame.access.roleLabel
                    color: Theme.textMuted
                    font.pixelSize: 12
                    elide: Text.ElideRight
                }
            }
        }
        Label {
            objectName: "signOutError"
            Layout.fillWidth: true
            visible: sidebar.session.signOutError !== "" && !sidebar.collapsed
            text: sidebar.session.signOutError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            font.pixelSize: 12
        }
        Button {
            Layout.fillWidth: true
            flat: true
            text: sidebar.session.signingOut ? qsTr("Signing out…") : qsTr("Sign out")
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: sidebar.collapsed }
                Icon {
                    name: "logout"
                    size: 18
                    color: Theme.textMuted
                }
                Label {
                    visible: !sidebar.collapsed
                    Layout.fillWidth: true
                    text: sidebar.session.signingOut ? qsTr("Signing out…") : qsTr("Sign out")
                    color: Theme.text
                }
                Item { Layout.fillWidth: sidebar.collapsed }
            }
            Accessible.name: qsTr("Sign out")
            ToolTip.visible: sidebar.collapsed && hovered
            ToolTip.text: sidebar.session.signOutError !== "" ? sidebar.session.signOutError : qsTr("Sign out")
            enabled: !sidebar.session.signingOut
            onClicked: sidebar.session.signOut()
        }
    }

    // The small button on the edge that folds the sidebar to its marks and back.
    RoundButton {
        visible: sidebar.collapsible
        x: sidebar.width - width / 2 - 1
        y: 22
        width: 26
        height: 26
        padding: 0
        z: 2
        contentItem: Icon {
            name: sidebar.collapsed ? "chevron_right" : "chevron_left"
            size: 18
        }
        Accessible.name: sidebar.collapsed ? qsTr("Expand sidebar") : qsTr("Collapse sidebar")
        ToolTip.visible: hovered
        ToolTip.text: Accessible.name
        onClicked: sidebar.collapseToggled()
    }
}
