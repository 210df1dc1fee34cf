pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// The capability count and the five groups of monitoring switches of one editor.
ColumnLayout {
    id: switches

    required property MonitoringPolicyEditor editor
    property bool editable: true
    property string sensitiveTip: ""

    spacing: 16

    ColumnLayout {
        Layout.fillWidth: true
        spacing: 6
        Label {
            objectName: "capabilityCount"
            text: qsTr("%1 of 18 capabilities enabled").arg(switches.editor.capabilityCount)
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 6
            radius: 3
            color: Theme.border
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("%1 of 18 capabilities enabled").arg(switches.editor.capabilityCount)
            Rectangle {
                width: parent.width * Math.round(switches.editor.capabilityCount * 100 / 18) / 100
                height: parent.height
                radius: 3
                color: Theme.accent
            }
        }
    }

    Repeater {
        model: switches.editor.groups()
        delegate: ColumnLayout {
            id: group
            required property var modelData
            Layout.fillWidth: true
            spacing: 4

            Label {
                text: String(group.modelData.title).toUpperCase()
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
            }

            Repeater {
                model: group.modelData.toggles
                delegate: RowLayout {
                    id: row
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 12

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            Label {
                                text: row.modelData.label
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.weight: Font.Medium
                            }
                            Label {
                                visible: row.modelData.sensitive
                                text: qsTr("SENSITIVE")
                                textFormat: Text.PlainText
                                color: Theme.warning
                                font.pixelSize: 10
                                font.weight: Font.Bold
                                leftPadding: 6
                                rightPadding: 6
                                topPadding: 2
                                bottomPadding: 2
                                background: Rectangle {
                                    radius: 4
                                    color: "transparent"
                                    border.color: Theme.warning
                                }
                                HoverHandler { id: badgeHover }
                                ToolTip.visible: badgeHover.hovered
                                ToolTip.text: switches.sensitiveTip
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.description
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                        }
                    }

                    Switch {
                        objectName: "toggle_" + row.modelData.key
                        checked: switches.editor.toggles[row.modelData.key] === true
                        enabled: switches.editable
                        Accessible.name: row.modelData.label
                        onToggled: switches.editor.setToggle(row.modelData.key, checked)
                    }
                }
            }
        }
    }
}
