pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The panel "Details" opens beside the table. It shows the store's current record; the full
// workstation panel (policies, guard, sessions) is not part of this version yet, and the panel says so.
Rectangle {
    id: panel

    property var record: ({})

    signal closeRequested()

    objectName: "detailsPanel"
    color: Theme.surface
    border.color: Theme.border
    radius: 8

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: panel.record.vm !== undefined ? panel.record.vm : ""
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            IconButton {
                iconName: "close"
                label: qsTr("Close details")
                onClicked: panel.closeRequested()
            }
        }
        StatusBadge {
            label: panel.record.statusLabel !== undefined ? panel.record.statusLabel : ""
            tone: panel.record.statusTone !== undefined ? panel.record.statusTone : "neutral"
            pulses: panel.record.statusPulses === true
        }
        Repeater {
            model: [
                { label: qsTr("Employee"), key: "employee" },
                { label: qsTr("Department"), key: "dept" },
                { label: qsTr("VM ID"), key: "vmId" },
                { label: qsTr("Tailscale IP"), key: "ip" },
                { label: qsTr("OS"), key: "os" },
                { label: qsTr("Agent"), key: "agent" },
                { label: qsTr("Capture"), key: "captureLabel" },
                { label: qsTr("Last Seen"), key: "lastSeen" }
            ]
            delegate: RowLayout {
                id: fact

                required property var modelData
                readonly property var value: panel.record[modelData.key]

                Layout.fillWidth: true
                Label {
                    Layout.preferredWidth: 100
                    text: fact.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                Label {
                    Layout.fillWidth: true
                    text: fact.value === undefined || fact.value === null || fact.value === "" ? Format.unknown
                                                                                               : String(fact.value)
                    textFormat: Text.PlainText
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 8
            text: qsTr("The full workstation panel is not available in this version yet.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
            font.italic: true
        }
        Item { Layout.fillHeight: true }
    }
}
