import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Analytics

// Not `ComponentBehavior: Bound`: in Qt 6.4 the grid's bound components report "not ready" when the
// frame's Loader has just replaced another page with this one. The components reach the page's ids
// directly instead, so qmllint's unqualified-access check is off for this file.
// qmllint disable unqualified

// The console's first section: greeting, figures, the administrator, last week's tracked time, what
// needs attention, the workstation cards under the header's search, and the insights. One scrolling
// grid: everything above the cards is its header and the insights its footer, so only the cards on
// screen exist.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    // The header's search, kept bound by the frame.
    property string searchText

    readonly property DashboardViewModel model: viewModel
    readonly property DashboardCardsModel cards: cardsModel
    // Maps and lists from the view-models, read as plain JavaScript values.
    readonly property var pill: viewModel.pill
    readonly property var administrator: viewModel.administrator
    readonly property var fleetBars: viewModel.fleetBars
    readonly property var insightsPill: insights.pill

    signal openStreamRequested(string vmId, string vmName, string employee)

    DashboardViewModel {
        id: viewModel
        api: section.api
        store: section.store
        Component.onCompleted: start()
    }
    DashboardCardsModel {
        id: cardsModel
        store: section.store
        searchText: section.searchText
    }
    InsightsModel {
        id: insights
        store: section.store
    }

    Component {
        id: headerComponent
            ColumnLayout {
                width: grid.width - 12
                spacing: 16
                // The figures grow as their answers arrive; until the user scrolls, the page stays at its top.
                onHeightChanged: if (!grid.userScrolled) grid.positionViewAtBeginning()

                Item { Layout.preferredHeight: 4 }

                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "greeting"
                            text: viewModel.greeting
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.pixelSize: 24
                            font.weight: Font.DemiBold
                        }
                        Label {
                            text: viewModel.dateLine
                            color: Theme.textMuted
                        }
                    }
                    HealthPill {
                        objectName: "healthPill"
                        text: section.pill.label
                        tone: section.pill.tone
                    }
                }

                GridLayout {
                    Layout.fillWidth: true
                    columns: grid.width > 900 ? 4 : 2
                    columnSpacing: 12
                    rowSpacing: 12
                    FigureTile {
                        Layout.fillWidth: true
                        title: qsTr("Connected VMs")
                        value: viewModel.connected + " / " + viewModel.total
                        footnote: qsTr("%1 of %2 online").arg(viewModel.connected).arg(viewModel.total)
                        trend: viewModel.trend
                        trendText: viewModel.uptimeText
                    }
                    FigureTile {
                        Layout.fillWidth: true
                        title: qsTr("People")
                        value: String(viewModel.people)
                        footnote: viewModel.peopleFootnote
                    }
                    FigureTile {
                        Layout.fillWidth: true
                        title: qsTr("Needs Attention")
                        value: String(viewModel.attention)
                        footnote: viewModel.attentionFootnote
                    }
                    FigureTile {
                        Layout.fillWidth: true
                        title: qsTr("Uptime Rate")
                        value: viewModel.uptimeText
                        footnote: qsTr("online / total")
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 12

                    ChartCard {
                        objectName: "administratorCard"
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        RowLayout {
                            spacing: 12
                            Rectangle {
                                Layout.preferredWidth: 48
                                Layout.preferredHeight: 48
                                radius: 24
                                color: Theme.accent
                                Label {
                                    anchors.centerIn: parent
                                    text: section.administrator.initials || "?"
                                    color: Theme.accentText
                                    font.pixelSize: 16
                                    font.weight: Font.DemiBold
                                }
                            }
                            ColumnLayout {
                                spacing: 2
                                Layout.fillWidth: true
                                Label {
                                    text: section.administrator.displayName || "—"
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    Layout.fillWidth: true
                                    elide: Text.ElideRight
                                    text: section.administrator.email || ""
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    font.pixelSize: 12
                                }
                            }
                        }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 6
                            ToneChip {
                                visible: !!section.administrator.role
                                text: section.administrator.role || ""
                                tone: "info"
                            }
                            ToneChip {
                                text: qsTr("Administrator")
                                tone: "neutral"
                            }
                        }
                        Label {
                            text: section.administrator.lastSignIn || "—"
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                    }

                    ChartCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        title: qsTr("Fleet activity")
                        Label {
                            objectName: "trackedText"
                            text: viewModel.trackedText
                            color: Theme.text
                            font.pixelSize: 22
                            font.weight: Font.DemiBold
                        }
                        Label {
                            text: qsTr("Tracked time by category (last 7 days)")
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                        HorizontalBarChart {
                            objectName: "fleetChart"
                            Layout.fillWidth: true
                            title: qsTr("Tracked time by category (last 7 days)")
                            bars: section.fleetBars
                            maxValue: Math.max(1, ...section.fleetBars.map(b => b.value))
                            labelWidth: 80
                            valueWidth: 50
                        }
                    }

                    ChartCard {
                        Layout.fillWidth: true
                        Layout.preferredWidth: 1
                        Layout.fillHeight: true
                        title: qsTr("Productive focus")
                        DonutRing {
                            objectName: "focusRing"
                            Layout.alignment: Qt.AlignHCenter
                            Layout.preferredWidth: 110
                            Layout.preferredHeight: 110
                            title: qsTr("Productive focus")
                            percent: viewModel.focusPercent
                            centerText: viewModel.focusPercent + "%"
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: viewModel.productiveText
                            color: Theme.text
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: qsTr("of %1 tracked").arg(viewModel.trackedText)
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                    }
                }

                ChartCard {
                    objectName: "attentionCard"
                    Layout.fillWidth: true
                    title: qsTr("Needs attention") + " · " + viewModel.attention
                    Label {
                        visible: viewModel.attentionEmptyText !== ""
                        text: viewModel.attentionEmptyText
                        color: Theme.textMuted
                    }
                    // Rows are kept and their values updated as the estate changes.
                    Repeater {
                        model: viewModel.attentionModel
                        ItemDelegate {
                            id: attentionRow
                            required property string workstationId
                            required property string vm
                            required property string employee
                            required property string streamEmployee
                            required property string statusLabel
                            required property string statusTone
                            objectName: "attentionRow"
                            Layout.fillWidth: true
                            onClicked: section.openStreamRequested(workstationId, vm, streamEmployee)
                            Accessible.name: vm + ", " + employee + ", " + statusLabel
                            contentItem: RowLayout {
                                spacing: 10
                                Label {
                                    text: attentionRow.vm
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.weight: Font.DemiBold
                                }
                                Label {
                                    Layout.fillWidth: true
                                    text: attentionRow.employee
                                    textFormat: Text.PlainText
                                    color: Theme.textMuted
                                    elide: Text.ElideRight
                                }
                                StatusBadge {
                                    label: attentionRow.statusLabel
                                    tone: attentionRow.statusTone
                                }
                            }
                        }
                    }
                }

                Label {
                    objectName: "cardsHeading"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    text: {
                        const search = section.searchText.trim();
                        if (search === "")
                            return qsTr("Virtual Machines");
                        const n = cardsModel.count;
                        return qsTr("Virtual Machines") + " — " + (n === 1 ? qsTr("1 result") : qsTr("%1 results").arg(n))
                                + " " + qsTr("for") + " “" + section.searchText + "”";
                    }
                }
                ColumnLayout {
                    objectName: "noResults"
                    visible: cardsModel.count === 0 && section.searchText.trim() !== ""
                    spacing: 2
                    Label { text: qsTr("No VMs found"); color: Theme.text; font.weight: Font.DemiBold }
                    Label {
                        text: qsTr("No results match ") + "“" + section.searchText + "”"
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
                Item { Layout.preferredHeight: 2 }
            }
    }

    Component {
        id: cardComponent
            Item {
                id: cell
                required property var model
                width: grid.cellWidth
                height: grid.cellHeight
                WorkstationCard {
                    anchors.fill: parent
                    anchors.rightMargin: 12
                    anchors.bottomMargin: 12
                    workstationId: cell.model.id
                    employee: cell.model.employee
                    initials: cell.model.initials
                    dept: cell.model.dept
                    vm: cell.model.vm
                    status: cell.model.status
                    statusLabel: cell.model.statusLabel
                    statusTone: cell.model.statusTone
                    captureLabel: cell.model.captureLabel
                    captureDetail: cell.model.captureDetail
                    identityChip: cell.model.identityChip
                    tailscaleMismatch: cell.model.tailscaleMismatch
                    cpuReading: cell.model.cpuReading
                    ramReading: cell.model.ramReading
                    net: cell.model.net
                    netLabel: cell.model.netLabel
                    lastSeen: cell.model.lastSeen
                    onViewRequested: (vmId, vmName, employee) => section.openStreamRequested(vmId, vmName, employee)
                }
            }
    }

    Component {
        id: footerComponent
            Item {
                width: grid.width - 12
                height: insightsCard.implicitHeight + 24
                ChartCard {
                    id: insightsCard
                    objectName: "insightsCard"
                    y: 12
                    width: parent.width
                    title: qsTr("Rule-based operational insights")
                    HealthPill {
                        objectName: "insightsPill"
                        text: section.insightsPill.text
                        tone: section.insightsPill.tone
                    }
                    GridLayout {
                        Layout.fillWidth: true
                        columns: insightsCard.width > 700 ? 2 : 1
                        columnSpacing: 16
                        rowSpacing: 10
                        Repeater {
                            model: insights
                            InsightRow {
                                Layout.fillWidth: true
                                Layout.preferredWidth: 1
                            }
                        }
                    }
                }
            }
    }
    // The grid gets its parts once this page is complete: a page that the frame creates while it is still
    // creating another one would find them not ready yet.
    Timer {
        interval: 0
        running: true
        onTriggered: {
            // A page the frame has already replaced waits only for its deletion.
            if (section.parent === null)
                return;
            grid.header = headerComponent;
            grid.delegate = cardComponent;
            grid.footer = footerComponent;
            grid.model = cardsModel;
            grid.positionViewAtBeginning();
        }
    }

    GridView {
        id: grid
        property bool userScrolled: false
        onMovementStarted: userScrolled = true
        objectName: "cardGrid"
        anchors.fill: parent
        anchors.leftMargin: 24
        anchors.rightMargin: 12
        readonly property int columns: Math.max(1, Math.floor(width / 300))
        cellWidth: Math.floor(width / columns)
        cellHeight: 250
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}



    }
}
