pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The Virtual Machines section: every workstation of the store in a table with the status filter, the
// header's search, the chips the frame's polled sets raise, a details panel and, for Super
// Administrators, deletion.
Item {
    id: vmSection

    required property WorkstationStore store
    required property ApiClient api
    // The window's capability set and the archive engine, handed to the workstation panel's tabs.
    property var capabilities: null
    property var archiveEngine: null
    // The window's context, handed to the workstation panel (its Certificates tab saves through it).
    property var context: null
    // The header's search text and the signed-in administrator's role, from the frame.
    property string searchText: ""
    property string role: ""
    // The frame's polled sets of workstation ids.
    property var lockedOutIds: []
    property var maintenanceIds: []
    readonly property VirtualMachinesViewModel viewModel: vm
    readonly property var columnWidths: [230, 150, 100, 120, 150, 80, 260, 100, 100, 80, 160, 230]
    readonly property int tableWidth: columnWidths.reduce((sum, w) => sum + w, 0)

    // "View": the frame opens the pop-out stream window for this workstation.
    signal openStreamRequested(string vmId, string vmName, string employee)
    // "Add VM": the frame opens the add-workstation dialog. The button shows only once there is a
    // dialog to open (`canAddVm`), never as a button that does nothing.
    property bool canAddVm: api !== null && role !== "ReadOnlyMonitor"
    signal addVmRequested()
    // "Register {address} as a new VM" on a workstation's identity warning: the add-workstation dialog
    // opens with that address preset.
    signal registerVmRequested(string tailscaleAddress)
    onAddVmRequested: addVmOpener.open("")
    onRegisterVmRequested: tailscaleAddress => addVmOpener.open(tailscaleAddress)

    AddWorkstationOpener {
        id: addVmOpener
        objectName: "addVmOpener"
        api: vmSection.api
        store: vmSection.store
    }

    VirtualMachinesViewModel {
        id: vm

        store: vmSection.store
        searchText: vmSection.searchText
        role: vmSection.role
        lockedOutIds: vmSection.lockedOutIds
        maintenanceIds: vmSection.maintenanceIds

        onDeleteSucceeded: deleteDialog.finish()
        onDeleteFailed: (id, message) => deleteDialog.fail(message)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            Label {
                objectName: "heading"
                Layout.fillWidth: true
                text: vm.heading
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 22
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Button {
                objectName: "addVmButton"
                visible: vmSection.canAddVm
                text: qsTr("Add VM")
                highlighted: true
                Material.accent: Theme.accent
                onClicked: vmSection.addVmRequested()
            }
        }

        // The status filter: one bar of tabs, the chosen one in its status colour.
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: 40
            contentWidth: filterBar.width
            contentHeight: height
            flickableDirection: Flickable.HorizontalFlick
            boundsBehavior: Flickable.StopAtBounds
            interactive: contentWidth > width
            clip: true

            Rectangle {
                id: filterBar

                objectName: "statusFilters"
                width: filterRow.implicitWidth + 8
                height: 40
                radius: 8
                color: Theme.surfaceRaised
                border.color: Theme.border

                Row {
                    id: filterRow

                    anchors.verticalCenter: parent.verticalCenter
                    x: 4
                    spacing: 2

                    Repeater {
                        model: vm.filterOptions

                        delegate: AbstractButton {
                            id: filterButton

                            required property var modelData
                            readonly property bool chosen: vm.statusFilter === modelData.value

                            height: 32
                            leftPadding: 14
                            rightPadding: 14
                            hoverEnabled: true
                            checkable: true
                            checked: chosen
                            text: modelData.label
                            Accessible.role: Accessible.PageTab
                            Accessible.name: modelData.label
                            onClicked: vm.statusFilter = modelData.value

                            background: Rectangle {
                                radius: 6
                                color: filterButton.chosen ? Tone.tint(filterButton.modelData.tone, Theme.dark ? 0.28 : 0.16)
                                     : filterButton.hovered ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.06)
                                     : "transparent"
                                border.color: filterButton.chosen ? Tone.color(filterButton.modelData.tone) : "transparent"
                            }
                            contentItem: Label {
                                text: filterButton.text
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                                color: filterButton.chosen ? Tone.color(filterButton.modelData.tone) : Theme.text
                                font.pixelSize: 13
                                font.weight: filterButton.chosen ? Font.DemiBold : Font.Normal
                            }
                        }
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 16

            Rectangle {
                Layout.fillWidth: true
                Layout.fillHeight: true
                color: Theme.surface
                border.color: Theme.border
                radius: 8
                clip: true

                // The column headings sit above the list and follow its horizontal scroll.
                Item {
                    id: headingRow

                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 1 }
                    height: 40
                    clip: true

                    Rectangle {
                        x: -table.contentX
                        width: Math.max(table.width, vmSection.tableWidth)
                        height: parent.height
                        color: Theme.surfaceRaised

                        Row {
                            anchors.fill: parent
                            Repeater {
                                model: ["Employee", "VM Name", "VM ID", "Tailscale IP", "OS", "Agent", "Status",
                                        "CPU", "RAM", "Network", "Last Seen", "Actions"]
                                delegate: Label {
                                    required property string modelData
                                    required property int index

                                    width: vmSection.columnWidths[index]
                                    height: 40
                                    leftPadding: 12
                                    verticalAlignment: Text.AlignVCenter
                                    text: modelData.toUpperCase()
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pixelSize: 11
                                    font.weight: Font.DemiBold
                                    font.letterSpacing: 0.5
                                }
                            }
                        }
                    }
                }

                ListView {
                    id: table

                    objectName: "vmTable"
                    anchors { left: parent.left; right: parent.right; top: headingRow.bottom; bottom: parent.bottom
                              margins: 1; topMargin: 0 }
                    model: vm.rows
                    reuseItems: true
                    clip: true
                    contentWidth: vmSection.tableWidth
                    flickableDirection: Flickable.AutoFlickIfNeeded
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    // Wider than the view: the bar stays visible, so the cut columns are plainly reachable.
                    ScrollBar.horizontal: ScrollBar {
                        objectName: "tableHorizontalBar"
                        policy: table.contentWidth > table.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                    }

                    delegate: VmTableRow {
                        width: Math.max(table.width, vmSection.tableWidth)
                        columnWidths: vmSection.columnWidths
                        viewModel: vm
                        onViewClicked: (vmId, vmName, employee) => vmSection.openStreamRequested(vmId, vmName, employee)
                        onDeleteClicked: id => deleteDialog.ask(id)
                    }
                }

                Label {
                    objectName: "emptyRow"
                    visible: table.count === 0
                    anchors { left: parent.left; right: parent.right; top: headingRow.bottom; margins: 16 }
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    text: vmSection.store === null ? "" : !vmSection.store.loaded && vmSection.store.loading ? qsTr("Loading virtual machines…")
                        : !vmSection.store.loaded && vmSection.store.errorText !== "" ? vmSection.store.errorText
                        : vm.emptyText
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 16

            Label {
                objectName: "footer"
                Layout.fillWidth: true
                text: vm.footerText
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                model: [{ label: qsTr("Connected"), tone: "success" },
                        { label: qsTr("Connecting"), tone: "warning" },
                        { label: qsTr("Offline"), tone: "danger" }]
                delegate: RowLayout {
                    id: legendEntry

                    required property var modelData

                    spacing: 6
                    Rectangle {
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Tone.color(legendEntry.modelData.tone)
                    }
                    Label {
                        text: legendEntry.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
            }
        }
    }

    // The open workstation's panel over the section; a new one for every workstation. The id goes
    // through a string property, which tells only of real changes: a record update keeps the panel.
    readonly property string panelId: vm.detailsId
    Repeater {
        model: vmSection.panelId !== "" ? [vmSection.panelId] : []

        delegate: WorkstationPanel {
            required property string modelData

            anchors.fill: parent
            store: vmSection.store
            api: vmSection.api
            workstationId: modelData
            role: vmSection.role
            capabilities: vmSection.capabilities
            archiveEngine: vmSection.archiveEngine
            context: vmSection.context
            canRegister: vmSection.canAddVm
            onCloseRequested: vm.closeDetails()
            onOpenStreamRequested: (vmId, vmName, employee) => vmSection.openStreamRequested(vmId, vmName, employee)
            onRegisterRequested: address => vmSection.registerVmRequested(address)
            Component.onCompleted: forceActiveFocus()
        }
    }

    DestructiveConfirmDialog {
        id: deleteDialog

        property string pendingId: ""

        function ask(id: string) {
            pendingId = id;
            explanation = vm.deleteSubject(id) + "\n\n" + vm.deleteExplanation;
            open();
        }

        objectName: "deleteDialog"
        title: qsTr("Delete machine")
        confirmLabel: qsTr("Yes, delete permanently")
        busyLabel: qsTr("Deleting…")
        failureFallback: qsTr("Delete failed.")
        onConfirmed: vm.deleteWorkstation(pendingId)
    }
}
