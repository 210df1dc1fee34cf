import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Employees

// Qt 6.4 cannot load this view by URL under `pragma ComponentBehavior: Bound`, so qmllint's unqualified
// check is off here; the delegates take their rows through required properties.
// qmllint disable unqualified

// The Employees section: the estate from the people's side. Figures, the employee accounts, and one row
// per workstation with its employee, today's breaks and the live status; "Activity" opens the
// employee's monitoring historyModel.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    // From the frame, kept bound while the page shows.
    property string searchText: ""
    property string role: ""
    readonly property EmployeesViewModel viewModel: employeesModel
    readonly property string heading: employeesModel.heading
    readonly property bool superAdministrator: role === "SuperAdministrator"
    readonly property var columnWidths: [240, 230, 140, 130, 150, 140, 170, 200]
    readonly property int tableWidth: columnWidths.reduce((sum, w) => sum + w, 0)

    // "View VM": the frame opens the pop-out stream window.
    signal openStreamRequested(string vmId, string vmName, string employee)
    // "Add Workstation": the frame opens the add-workstation dialog.
    signal addWorkstationRequested()
    onAddWorkstationRequested: addWorkstationOpener.open("")

    AddWorkstationOpener {
        id: addWorkstationOpener
        objectName: "addWorkstationOpener"
        api: section.api
        store: section.store
    }

    EmployeesViewModel {
        id: employeesModel

        store: section.store
        searchText: section.searchText
        role: section.role
    }
    EmployeeAccountsModel {
        id: accountsModel

        api: section.api
        store: section.store
        Component.onCompleted: reload()
    }
    EmployeeHistory {
        id: historyModel

        api: section.api
        store: section.store
    }

    HistoryDrawer {
        id: historyDrawer

        objectName: "historyDrawer"
        history: historyModel
        onClosed: historyModel.vmId = ""
    }
    ManageAccountDrawer {
        id: manageDrawer

        objectName: "manageDrawer"
        accounts: accountsModel
        api: section.api
        canManageGuard: section.capabilities.loaded && section.capabilities.has("ManageGitHubGuard")
    }
    AddEmployeeDialog {
        id: addDialog

        objectName: "addEmployeeDialog"
        accounts: accountsModel
        store: section.store
    }
    DestructiveConfirmDialog {
        id: deleteDialog

        property string accountId: ""

        objectName: "deleteEmployeeDialog"
        title: qsTr("Delete employee")
        confirmLabel: qsTr("Yes, delete permanently")
        failureFallback: qsTr("Failed to delete the employee.")
        onConfirmed: accountsModel.deleteAccount(accountId)
    }
    Connections {
        target: accountsModel
        function onDeleteSucceeded(accountId) {
            deleteDialog.finish();
            if (manageDrawer.opened && accountsModel.openAccountId === "")
                manageDrawer.close();
        }
        function onDeleteFailed(accountId, message) { deleteDialog.fail(message); }
    }

    function toggleHistory(row) {
        if (historyDrawer.opened && historyModel.vmId === row.vmId) {
            historyDrawer.close();
            return;
        }
        historyDrawer.row = row;
        historyModel.vmId = row.vmId;
        historyDrawer.open();
    }

    ListView {
        id: table

        objectName: "employeesTable"
        anchors.fill: parent
        anchors.margins: 24
        clip: true
        model: employeesModel.rows
        contentWidth: Math.max(width, section.tableWidth)
        flickableDirection: Flickable.AutoFlickIfNeeded
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {}
        ScrollBar.horizontal: ScrollBar {}

        header: ColumnLayout {
            width: table.width
            spacing: 16

            RowLayout {
                Layout.fillWidth: true

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        objectName: "heading"
                        text: employeesModel.heading
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 22
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "subheading"
                        text: employeesModel.subheading
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
                Button {
                    objectName: "addWorkstationButton"
                    visible: employeesModel.canAddWorkstation
                    text: qsTr("Add Workstation")
                    highlighted: true
                    onClicked: section.addWorkstationRequested()
                }
            }

            Flow {
                objectName: "departmentFilter"
                Layout.fillWidth: true
                spacing: 6

                Button {
                    text: qsTr("All")
                    highlighted: employeesModel.departmentIndex === 0
                    flat: !highlighted
                    onClicked: employeesModel.departmentIndex = 0
                }
                Repeater {
                    model: employeesModel.departments

                    delegate: Button {
                        required property var modelData
                        required property int index

                        text: modelData.label
                        highlighted: employeesModel.departmentIndex === index + 1
                        flat: !highlighted
                        onClicked: employeesModel.departmentIndex = index + 1
                    }
                }
            }

            Flow {
                objectName: "figures"
                Layout.fillWidth: true
                spacing: 12

                Repeater {
                    model: employeesModel.figures

                    delegate: FigureTile {
                        required property var modelData

                        label: modelData.label
                        value: modelData.value
                        footnote: modelData.footnote
                    }
                }
            }

            EmployeeAccountsBlock {
                objectName: "accountsBlock"
                Layout.fillWidth: true
                visible: !accountsModel.hidden
                accounts: accountsModel
                superAdministrator: section.superAdministrator
                onAddRequested: addDialog.open()
                onManageRequested: accountId => {
                    accountsModel.openAccountId = accountId;
                    manageDrawer.open();
                }
                onDeleteRequested: (accountId, displayName, email, machine) => {
                    deleteDialog.accountId = accountId;
                    deleteDialog.facts = [{ label: qsTr("Employee"), value: displayName + " · " + email }];
                    deleteDialog.explanation = qsTr("Permanently removes this portal login and the employee's support conversation, including its attachments. Their machine (%1) and its monitoring data are kept, and with no employee attached the machine can then be deleted from Virtual Machines. The audit trail is kept. This cannot be undone.").arg(machine);
                    deleteDialog.open();
                }
            }

            Row {
                Layout.topMargin: 8
                Repeater {
                    model: [qsTr("Employee"), qsTr("Email"), qsTr("Department"), qsTr("Assigned VM"), qsTr("VM Status"),
                            qsTr("Break Today"), qsTr("Last Seen"), qsTr("Actions")]

                    delegate: Label {
                        required property var modelData
                        required property int index

                        width: section.columnWidths[index]
                        text: modelData
                        textFormat: Text.PlainText
                        font.capitalization: Font.AllUppercase
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                        color: Theme.textMuted
                    }
                }
            }
            Label {
                objectName: "emptyRows"
                visible: employeesModel.rows.count === 0
                text: qsTr("No employees match the current filter")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        delegate: Rectangle {
            id: row

            required property int index
            required property string workstationId
            required property string employee
            required property string initials
            required property string dept
            required property string email
            required property string vm
            required property string status
            required property string statusLabel
            required property string statusTone
            required property bool statusPulses
            required property string lastSeen
            required property string breakToday
            required property bool breakActive
            required property bool breakOverstay
            required property bool canView
            required property string viewHint

            width: section.tableWidth
            height: 52
            color: index % 2 ? Theme.surface : "transparent"

            Row {
                anchors.fill: parent

                RowLayout {
                    width: section.columnWidths[0]
                    height: parent.height
                    spacing: 8

                    AccountAvatar {
                        initials: row.initials
                        showsPresence: true
                        online: row.status === "connected"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.employee
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                }
                Repeater {
                    model: [row.email, row.dept, row.vm]

                    delegate: Label {
                        required property var modelData
                        required property int index

                        width: section.columnWidths[index + 1]
                        height: row.height
                        verticalAlignment: Text.AlignVCenter
                        rightPadding: 8
                        text: modelData
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                    }
                }
                Item {
                    width: section.columnWidths[4]
                    height: row.height

                    StatusBadge {
                        anchors.verticalCenter: parent.verticalCenter
                        label: row.statusLabel
                        tone: row.statusTone
                        pulses: row.statusPulses
                    }
                }
                ColumnLayout {
                    width: section.columnWidths[5]
                    height: row.height
                    spacing: 0

                    Label {
                        text: row.breakToday
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    ToneChip {
                        visible: row.breakActive
                        text: row.breakOverstay ? qsTr("Over break") : qsTr("On break")
                        tone: row.breakOverstay ? "danger" : "warning"
                    }
                }
                Label {
                    width: section.columnWidths[6]
                    height: row.height
                    verticalAlignment: Text.AlignVCenter
                    text: row.lastSeen
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textMuted
                }
                RowLayout {
                    width: section.columnWidths[7]
                    height: row.height
                    spacing: 4

                    Button {
                        objectName: "viewVmButton"
                        text: qsTr("View VM")
                        flat: true
                        enabled: row.canView
                        ToolTip.visible: hovered
                        ToolTip.text: row.viewHint
                        ToolTip.delay: 400
                        Accessible.description: row.viewHint
                        onClicked: section.openStreamRequested(row.workstationId, row.vm, row.employee)
                    }
                    Button {
                        objectName: "activityButton"
                        text: qsTr("Activity")
                        flat: true
                        onClicked: section.toggleHistory({
                            vmId: row.workstationId, employee: row.employee, initials: row.initials, dept: row.dept,
                            email: row.email, vm: row.vm, statusLabel: row.statusLabel, statusTone: row.statusTone,
                            lastSeen: row.lastSeen
                        })
                    }
                }
            }
        }

        footer: RowLayout {
            width: table.width
            height: 48
            spacing: 16

            Label {
                objectName: "footer"
                Layout.fillWidth: true
                text: employeesModel.footer
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                model: [{ label: qsTr("Connected"), tone: "success" }, { label: qsTr("Connecting"), tone: "warning" },
                        { label: qsTr("Offline"), tone: "neutral" }]

                delegate: Row {
                    id: legendEntry

                    required property var modelData

                    spacing: 6

                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 8
                        height: 8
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
}
