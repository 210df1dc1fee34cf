pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// The first tab: module state, the last 24 hours and a card per section the administrator may open.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner
    required property DnsNavigation navigation

    Component.onCompleted: {
        status.load("/api/korvanedns/status");
        summary.load("/api/korvanedns/events/summary");
    }

    DnsLoader { id: status; api: view.api }
    DnsLoader { id: summary; api: view.api; fallback: qsTr("Failed to load the summary.") }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 12
            Label {
                objectName: "statusLine"
                text: DnsText.moduleStatusLine(status.loaded ? status.value.enabled === true
                                               : status.errorText !== "" ? false : undefined, view.store.count)
                color: Theme.text
                textFormat: Text.PlainText
            }
            Label { visible: summary.loading; text: qsTr("Loading activity…"); color: Theme.textMuted; textFormat: Text.PlainText }
            DnsSummaryTiles {
                visible: summary.loaded
                summary: summary.value ? summary.value : ({})
                topCount: 8
                topHeading: qsTr("TOP BLOCKED (24 H)")
            }
            Label {
                visible: summary.loaded && summary.value.total === 0
                text: qsTr("No events in the last 24 hours.")
                color: Theme.textMuted
                textFormat: Text.PlainText
            }
            GridLayout {
                Layout.fillWidth: true
                columns: Math.max(1, Math.floor(width / 280))
                columnSpacing: 12
                rowSpacing: 12
                Repeater {
                    model: view.navigation.allCards
                    delegate: DnsCard {
                        required property var modelData
                        Layout.fillWidth: true
                        objectName: "overviewCard_" + modelData.id
                        title: modelData.label
                        blurb: modelData.blurb
                        onActivated: view.navigation.openSection(modelData.id)
                    }
                }
            }
        }
    }
}
