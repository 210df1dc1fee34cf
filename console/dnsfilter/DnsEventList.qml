pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// KorvaneDNS events with their filters, the 24-hour summary and pages of 50. Self-contained, so the
// Activity Logs section can show it as one of its tabs.
Item {
    id: list

    required property ApiClient api
    required property WorkstationStore store
    property CapabilitySet capabilities: null

    readonly property var kinds: [["DnsQuery", "Domain"], ["WebRequest", "Web page"], ["FileTransfer", "File transfer"],
                                  ["GitHub", "GitHub"], ["Bypass", "Bypass"], ["Tamper", "Tamper"], ["Identity", "Sign-in"],
                                  ["Application", "Application"]]

    implicitHeight: 480

    Component.onCompleted: events.refresh()

    DnsEventListModel {
        id: events
        objectName: "events"
        api: list.api
        store: list.store
    }

    // The filters, the figures and the messages; the page navigators and the table are anchored below
    // them, outside any layout (a layout resizing the navigator while its page buttons change trips Qt 6.4).
    ColumnLayout {
    id: head
    anchors.left: parent.left
    anchors.right: parent.right
    anchors.top: parent.top
    spacing: 8

    RowLayout {
        Layout.fillWidth: true
        TextField {
            id: search
            objectName: "eventSearch"
            Layout.fillWidth: true
            placeholderText: qsTr("Search domain, app, policy, employee…")
            Accessible.name: qsTr("Search KorvaneDNS events")
            onAccepted: events.query = text
        }
        WorkstationPicker {
            id: machine
            objectName: "eventMachine"
            store: list.store
            placeholderText: qsTr("All machines")
            Accessible.name: qsTr("Machine")
            onChosen: (workstationId, chosenLabel) => events.vmId = workstationId
        }
        ToolButton {
            visible: events.vmId !== ""
            text: "✕"
            Accessible.name: qsTr("All machines")
            onClicked: { machine.currentId = ""; events.vmId = ""; }
        }
        ComboBox {
            objectName: "eventKind"
            Accessible.name: qsTr("Kind")
            model: [qsTr("All kinds"), ...list.kinds.map(k => k[1])]
            onActivated: index => events.kind = index === 0 ? "" : list.kinds[index - 1][0]
        }
        ComboBox {
            objectName: "eventResult"
            Accessible.name: qsTr("Result")
            model: [qsTr("All results"), qsTr("Blocked"), qsTr("Flagged"), qsTr("Allowed")]
            onActivated: index => events.result = ["", "Blocked", "Alerted", "Allowed"][index]
        }
        ComboBox {
            objectName: "eventSeverity"
            Accessible.name: qsTr("Severity")
            model: [qsTr("Any severity"), qsTr("Low+"), qsTr("Medium+"), qsTr("High+"), qsTr("Critical")]
            onActivated: index => events.minSeverity = ["", "Low", "Medium", "High", "Critical"][index]
        }
        Button { text: qsTr("Refresh"); onClicked: events.refresh() }
    }

    DnsSummaryTiles {
        readonly property var figures: events.summary
        visible: figures.total !== undefined
        summary: figures
    }


    Label { visible: events.errorText !== ""; text: events.errorText; color: Theme.danger; textFormat: Text.PlainText }
    Label {
        objectName: "eventsEmpty"
        visible: events.loaded && events.count === 0 && events.errorText === ""
        text: events.filtered ? qsTr("No KorvaneDNS events match.") : qsTr("No KorvaneDNS events yet.")
        color: Theme.textMuted
        textFormat: Text.PlainText
    }

    }

    PageNavigator {
        id: topNavigator
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: head.bottom
        anchors.topMargin: 8
        page: events.page
        pageSize: events.pageSize
        total: events.totalCount
        noun: qsTr("events")
        onPageRequested: page => events.page = page
    }

    ListView {
        id: table
        objectName: "eventTable"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: topNavigator.visible ? topNavigator.bottom : head.bottom
        anchors.bottom: bottomNavigator.visible ? bottomNavigator.top : parent.bottom
        anchors.topMargin: 8
        clip: true
        model: events
        delegate: RowLayout {
            id: row
            required property string timeText
            required property string timeTooltip
            required property string who
            required property string kindLabel
            required property string severityTag
            required property string result
            required property string line
            required property string reason
            required property bool raisedIncident
            width: table.width
            spacing: 12
            Label {
                text: row.timeText
                color: Theme.textMuted
                textFormat: Text.PlainText
                Layout.preferredWidth: 48
                ToolTip.text: row.timeTooltip
                ToolTip.visible: timeArea.containsMouse
                MouseArea { id: timeArea; anchors.fill: parent; hoverEnabled: true }
            }
            Label { text: row.who; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 220; elide: Text.ElideRight }
            Label {
                Layout.fillWidth: true
                elide: Text.ElideRight
                textFormat: Text.PlainText
                color: row.result === "Blocked" ? Theme.danger : row.result === "Alerted" ? Theme.warning : Theme.success
                text: row.line + (row.reason !== "" ? " · " + row.reason : "")
            }
            Label { text: row.kindLabel; color: Theme.info; font.pixelSize: 11; textFormat: Text.PlainText }
            Label {
                visible: row.severityTag !== ""
                text: row.severityTag
                font.pixelSize: 11
                textFormat: Text.PlainText
                color: row.severityTag === "HIGH" || row.severityTag === "CRITICAL" ? Theme.danger
                     : row.severityTag === "MEDIUM" ? Theme.warning : Theme.textMuted
            }
            Label {
                visible: row.raisedIncident
                text: "⚑"
                color: Theme.danger
                Accessible.name: qsTr("Raised a Security Center incident")
                ToolTip.text: qsTr("Raised a Security Center incident")
            }
        }
        ScrollBar.vertical: ScrollBar {}
    }


    PageNavigator {
        id: bottomNavigator
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        page: events.page
        pageSize: events.pageSize
        total: events.totalCount
        noun: qsTr("events")
        onPageRequested: page => events.page = page
    }
}
