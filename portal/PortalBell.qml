pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The status bell: unread replies and the break, urgent ones counted on the bell.
ToolButton {
    id: bell

    required property PortalFrameModel frame

    text: qsTr("Status")
    rightPadding: 22
    Accessible.name: frame.bellLabel
    ToolTip.text: frame.bellLabel
    ToolTip.visible: hovered
    onClicked: statusList.opened ? statusList.close() : statusList.open()

    Rectangle {
        objectName: "bellCount"
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 4
        visible: bell.frame.statusItems.length > 0
        width: bell.frame.urgentCount > 0 ? Math.max(16, countLabel.implicitWidth + 8) : 8
        height: bell.frame.urgentCount > 0 ? 16 : 8
        radius: height / 2
        color: bell.frame.urgentCount > 0 ? Theme.danger : Theme.accent
        Label {
            id: countLabel
            anchors.centerIn: parent
            visible: bell.frame.urgentCount > 0
            text: bell.frame.urgentCount
            color: "white"
            font.pixelSize: 10
            font.weight: Font.DemiBold
        }
    }

    Popup {
        id: statusList
        objectName: "statusList"
        y: bell.height + 4
        x: bell.width - width
        width: 340
        padding: 12

        ColumnLayout {
            width: parent.width
            spacing: 8
            Label {
                text: qsTr("Workspace status")
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Repeater {
                model: bell.frame.statusItems
                delegate: ItemDelegate {
                    id: item
                    required property var modelData
                    Layout.fillWidth: true
                    onClicked: {
                        statusList.close();
                        bell.frame.go(modelData.section, "");
                    }
                    contentItem: ColumnLayout {
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: item.modelData.title
                            color: item.modelData.urgent ? Theme.danger : Theme.text
                            font.weight: Font.Medium
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: item.modelData.detail
                            color: Theme.textMuted
                            font.pixelSize: 12
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                visible: bell.frame.statusItems.length === 0
                text: qsTr("You're all set. Nothing needs your attention.")
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}
