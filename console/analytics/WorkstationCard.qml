import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One workstation on the dashboard: who, where, its state and, while connected, its readings.
Rectangle {
    id: card

    required property string workstationId
    required property string employee
    required property string initials
    required property string dept
    required property string vm
    required property string status
    required property string statusLabel
    required property string statusTone
    required property string captureLabel
    required property var captureDetail
    required property var identityChip
    required property var tailscaleMismatch
    required property var cpuReading
    required property var ramReading
    required property var net
    required property string netLabel
    required property string lastSeen

    signal viewRequested(string vmId, string vmName, string employee)

    readonly property bool connected: status === "connected"
    readonly property bool differentComputer: !!tailscaleMismatch && tailscaleMismatch.verdict === "Mismatch"

    radius: 10
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 10
            Rectangle {
                Layout.preferredWidth: 34
                Layout.preferredHeight: 34
                radius: 17
                color: Theme.surfaceRaised
                Label {
                    anchors.centerIn: parent
                    text: card.initials
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0
                Label {
                    Layout.fillWidth: true
                    text: card.employee || qsTr("Unassigned")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: card.dept
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
            StatusBadge {
                label: card.statusLabel
                tone: card.statusTone
                pulses: false // a grid of pulsing dots would keep an idle console busy
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Label {
                Layout.fillWidth: true
                text: card.vm
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
                font.pixelSize: 13
            }
            ToneChip {
                visible: card.captureLabel !== ""
                text: card.captureLabel
                tone: "warning"
                hint: card.captureDetail || ""
            }
            ToneChip {
                visible: !!card.identityChip
                text: visible ? card.identityChip.text
                                + (card.differentComputer && card.tailscaleMismatch.addresses
                                   ? " (" + card.tailscaleMismatch.addresses + ")" : "") : ""
                tone: visible ? card.identityChip.tone : "neutral"
                hint: card.differentComputer
                      ? qsTr("Open Virtual Machines and select this VM for details and to register that computer as a new VM.")
                      : qsTr("Open Virtual Machines and select this VM for what is missing.")
            }
        }

        GridLayout {
            visible: card.connected
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 8
            rowSpacing: 4
            Label { text: "CPU"; color: Theme.textMuted; font.pixelSize: 11 }
            UtilisationCell { reading: card.cpuReading }
            Label { text: "RAM"; color: Theme.textMuted; font.pixelSize: 11 }
            UtilisationCell { reading: card.ramReading }
            Label { text: "NET"; color: Theme.textMuted; font.pixelSize: 11 }
            Label {
                text: "—"
                color: Theme.textMuted
                font.pixelSize: 12
                HoverHandler { id: netHover }
                ToolTip.visible: netHover.hovered
                ToolTip.text: qsTr("Not reported by the agent")
            }
        }
        Label {
            visible: card.connected
            text: qsTr("%1 Connection").arg(card.netLabel)
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Label {
            visible: !card.connected
            Layout.fillWidth: true
            elide: Text.ElideRight
            color: Theme.textMuted
            font.pixelSize: 12
            text: {
                switch (card.status) {
                case "reconnecting": return qsTr("Reconnecting…");
                case "connecting": return qsTr("Establishing secure connection…");
                case "agentStopped": return qsTr("Agent stopped");
                case "updateRequired": return qsTr("Update required");
                case "error": return qsTr("Agent error");
                default: return qsTr("Last seen: %1").arg(card.lastSeen);
                }
            }
        }

        Item { Layout.fillHeight: true }

        Button {
            objectName: "viewButton"
            Layout.fillWidth: true
            text: card.connected ? qsTr("View") : card.statusLabel
            enabled: card.connected
            onClicked: card.viewRequested(card.workstationId, card.vm, card.employee)
        }
    }
}
