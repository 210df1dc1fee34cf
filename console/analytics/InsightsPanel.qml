pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Analytics

// The "Korvane AI" side panel: a snapshot of the estate and the rule-based insights, following the store.
Rectangle {
    id: panel

    required property WorkstationStore store

    signal closeRequested()

    color: Theme.surface
    border.color: Theme.border
    implicitWidth: 360

    InsightsModel {
        id: insights
        objectName: "insightsModel"
        // A closed panel follows nothing.
        store: panel.visible ? panel.store : null
    }

    Keys.onEscapePressed: panel.closeRequested()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 18
        spacing: 14

        RowLayout {
            Layout.fillWidth: true
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: qsTr("Korvane AI")
                    color: Theme.text
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Label {
                    text: qsTr("Rule-based system insights")
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
            ToolButton {
                objectName: "closeInsights"
                text: "✕"
                Accessible.name: qsTr("Close insights")
                onClicked: panel.closeRequested()
            }
        }

        Label {
            text: qsTr("SYSTEM SNAPSHOT")
            color: Theme.textMuted
            font.pixelSize: 11
            font.weight: Font.Bold
            font.letterSpacing: 0.8
        }
        GridLayout {
            objectName: "snapshot"
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 10

            Repeater {
                model: [
                    { label: qsTr("Connected VMs"), value: insights.connected + " / " + insights.total,
                      tone: insights.connected > 0 ? "success" : "neutral" },
                    { label: qsTr("Offline"), value: String(insights.offline),
                      tone: insights.offline > 0 ? "warning" : "neutral" },
                    { label: qsTr("Need attention"), value: String(insights.needAttention),
                      tone: insights.needAttention > 0 ? "danger" : "neutral" },
                    { label: qsTr("Total enrolled"), value: String(insights.total), tone: "info" }
                ]
                Rectangle {
                    id: figure
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: 60
                    radius: 8
                    color: Theme.surfaceRaised
                    Accessible.name: modelData.label + ": " + modelData.value
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 10
                        spacing: 2
                        Label {
                            text: figure.modelData.label
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }
                        Label {
                            text: figure.modelData.value
                            color: Tone.color(figure.modelData.tone)
                            font.pixelSize: 18
                            font.weight: Font.DemiBold
                        }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "insightsList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 12
            model: insights
            header: Label {
                visible: insights.total === 0
                height: visible ? implicitHeight + 12 : 0
                width: list.width
                wrapMode: Text.Wrap
                color: Theme.textMuted
                text: qsTr("No VMs are enrolled yet, so there is nothing to report.")
            }
            delegate: InsightRow {
                width: list.width
            }
        }

        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 11
            text: qsTr("These are rules over current VM status, not a language model — there is no free-text assistant in this build. Informational only · cannot control employee VMs.")
        }
    }
}
