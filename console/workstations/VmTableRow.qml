import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One row of the Virtual Machines table. Rows are reused while scrolling: everything shown comes
// from the model's roles.
Rectangle {
    id: row

    required property var model
    required property int index
    property var columnWidths: []
    property VirtualMachinesViewModel viewModel
    readonly property bool detailsOpen: viewModel !== null && viewModel.detailsId === model.id
    readonly property bool lockedOut: viewModel !== null && viewModel.lockedOutIds.indexOf(model.id) >= 0
    readonly property bool maintenance: viewModel !== null && viewModel.maintenanceIds.indexOf(model.id) >= 0

    signal viewClicked(string vmId, string vmName, string employee)
    signal deleteClicked(string vmId)

    height: 56
    color: detailsOpen ? Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.16 : 0.08)
                       : "transparent"

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    Row {
        anchors.fill: parent

        // Employee
        Item {
            width: row.columnWidths[0]
            height: row.height
            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 12
                anchors.rightMargin: 8
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    radius: 16
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)
                    Label {
                        anchors.centerIn: parent
                        text: row.model.initials
                        textFormat: Text.PlainText
                        color: Theme.accent
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: row.model.employee
                        textFormat: Text.PlainText
                        color: Theme.text
                        elide: Text.ElideRight
                        font.weight: Font.Medium
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.model.dept
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        elide: Text.ElideRight
                        font.pixelSize: 12
                    }
                }
            }
        }

        VmTextCell { width: row.columnWidths[1]; text: row.model.vm; strong: true }
        VmTextCell { width: row.columnWidths[2]; text: row.model.vmId; monospace: true }
        VmTextCell { width: row.columnWidths[3]; text: row.model.ip; monospace: true }
        VmTextCell { width: row.columnWidths[4]; text: row.model.os }
        VmTextCell { width: row.columnWidths[5]; text: row.model.agent }

        // Status: the badge, then up to three chips.
        Item {
            width: row.columnWidths[6]
            height: row.height
            RowLayout {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 12
                spacing: 4
                StatusBadge {
                    label: row.model.statusLabel
                    tone: row.model.statusTone
                    pulses: row.model.statusPulses
                }
                ToneChip {
                    visible: row.lockedOut
                    text: "LOCKED"
                    tone: "danger"
                    hint: qsTr("An employee is locked out over a tamper violation")
                }
                ToneChip {
                    visible: row.maintenance
                    text: "MAINT"
                    tone: "warning"
                    hint: qsTr("Maintenance mode is ON — tamper protection is suspended on this machine")
                }
                ToneChip {
                    readonly property var chip: row.model.identityChip
                    visible: chip !== undefined && chip !== null
                    text: visible ? chip.text : ""
                    tone: visible ? chip.tone : "neutral"
                    hint: visible ? chip.hint : ""
                }
            }
        }

        Item {
            width: row.columnWidths[7]
            height: row.height
            UtilisationCell {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                reading: row.model.cpuReading
            }
        }
        Item {
            width: row.columnWidths[8]
            height: row.height
            UtilisationCell {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                reading: row.model.ramReading
            }
        }
        VmTextCell { width: row.columnWidths[9]; text: row.model.netLabel; muted: true }
        VmTextCell { width: row.columnWidths[10]; text: row.model.lastSeen; muted: true }

        // Actions
        Item {
            width: row.columnWidths[11]
            height: row.height
            RowLayout {
                anchors.verticalCenter: parent.verticalCenter
                anchors.left: parent.left
                anchors.leftMargin: 8
                spacing: 2

                Button {
                    id: viewButton

                    readonly property bool connecting: row.model.status === "connecting"
                    objectName: "viewButton"
                    flat: true
                    enabled: row.viewModel !== null && row.viewModel.canView(row.model.status)
                    text: connecting ? qsTr("Connecting") : qsTr("View")
                    icon.width: 0
                    ToolTip.visible: hovered
                    ToolTip.text: row.viewModel !== null ? row.viewModel.viewHint(row.model.status) : ""
                    ToolTip.delay: 400
                    onClicked: row.viewClicked(row.model.id, row.model.vm, row.model.employee)

                    BusyMark {
                        visible: viewButton.connecting
                        running: visible
                        width: 16
                        height: 16
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.left: parent.left
                        anchors.leftMargin: -6
                    }
                }
                Button {
                    objectName: "detailsButton"
                    flat: true
                    text: qsTr("Details")
                    checkable: true
                    checked: row.detailsOpen
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("View VM details")
                    ToolTip.delay: 400
                    onClicked: row.viewModel.toggleDetails(row.model.id)
                }
                Button {
                    objectName: "deleteButton"
                    visible: row.viewModel !== null && row.viewModel.canDelete
                    flat: true
                    text: qsTr("Delete")
                    Material.foreground: Theme.danger
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Delete %1").arg(row.model.vm)
                    ToolTip.delay: 400
                    onClicked: row.deleteClicked(row.model.id)
                }
            }
        }
    }
}
