pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One administrator in the table. Disabled accounts are faded; a locked one offers no state change.
Rectangle {
    id: row

    required property string itemId
    required property string displayName
    required property string email
    required property string initials
    required property string role
    required property string roleLabel
    required property bool superAdministrator
    required property string status
    required property string statusLabel
    required property string statusTone
    required property string organizationId
    required property string lastLogin
    required property bool canDisable
    required property bool canReenable
    property var columnWidths: []
    // The organisations with "Unassigned" first.
    property var organisationChoices: []
    property string organisationName: ""
    property string roleTone: "neutral"

    signal placementChosen(string organizationId)
    signal resetRequested()
    signal toggleRequested()

    height: 56
    color: "transparent"
    opacity: status === "Disabled" ? 0.55 : 1

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    Row {
        anchors.verticalCenter: parent.verticalCenter

        RowLayout {
            width: row.columnWidths[0]
            spacing: 10
            Rectangle {
                Layout.leftMargin: 14
                width: 32
                height: 32
                radius: 16
                color: Theme.accent
                Label {
                    anchors.centerIn: parent
                    text: row.initials
                    color: Theme.accentText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    Layout.fillWidth: true
                    text: row.displayName
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                ToneChip {
                    visible: !row.superAdministrator && row.organisationName !== ""
                    text: row.organisationName
                    tone: "info"
                }
            }
        }
        Label {
            width: row.columnWidths[1]
            leftPadding: 14
            text: row.email
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: Theme.text
            anchors.verticalCenter: parent.verticalCenter
        }
        Item {
            width: row.columnWidths[2]
            height: 32
            ToneChip {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: row.roleLabel
                tone: row.roleTone
            }
        }
        Item {
            width: row.columnWidths[3]
            height: 40
            Label {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                visible: row.superAdministrator
                text: qsTr("All tenants")
                color: Theme.textMuted
            }
            ComboBox {
                id: placement
                objectName: "placement"
                x: 8
                width: parent.width - 16
                anchors.verticalCenter: parent.verticalCenter
                visible: !row.superAdministrator
                textRole: "name"
                valueRole: "id"
                model: row.organisationChoices
                currentIndex: Math.max(0, indexOfValue(row.organizationId))
                Accessible.name: qsTr("Organisation of %1").arg(row.displayName)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Assign this administrator to an organisation (tenant)")
                onActivated: row.placementChosen(currentValue)
            }
        }
        Item {
            width: row.columnWidths[4]
            height: 32
            ToneChip {
                x: 14
                anchors.verticalCenter: parent.verticalCenter
                text: row.statusLabel
                tone: row.statusTone
            }
        }
        Label {
            width: row.columnWidths[5]
            leftPadding: 14
            anchors.verticalCenter: parent.verticalCenter
            text: row.lastLogin
            color: Theme.textMuted
        }
        Row {
            width: row.columnWidths[6]
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Button {
                flat: true
                text: qsTr("Access")
                enabled: false
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Tab access and capabilities are edited here in a later version.")
            }
            Button {
                flat: true
                text: qsTr("Permissions")
                enabled: false
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Workstation grants are edited here in a later version.")
            }
            Button {
                objectName: "resetButton"
                flat: true
                text: qsTr("Reset Password")
                onClicked: row.resetRequested()
            }
            Button {
                objectName: "toggleButton"
                flat: true
                visible: row.canDisable || row.canReenable
                text: row.canDisable ? qsTr("Disable") : qsTr("Re-enable")
                onClicked: row.toggleRequested()
            }
        }
    }
}
