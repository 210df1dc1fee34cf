pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Analytics

// Productivity figures for all employees or one workstation over a rolling window, and the
// categorisation rules that colour them.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    // The signed-in administrator's role, kept bound by the frame.
    property string role

    readonly property AnalyticsViewModel model: viewModel

    AnalyticsViewModel {
        id: viewModel
        api: section.api
        role: section.role
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: scroll.availableWidth
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                spacing: 12

                Label {
                    text: qsTr("Analytics")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                Item { Layout.fillWidth: true }
                Label {
                    text: qsTr("Show analytics for")
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
                Button {
                    objectName: "allEmployeesButton"
                    text: qsTr("All employees")
                    flat: viewModel.vmId !== ""
                    highlighted: viewModel.vmId === ""
                    onClicked: {
                        viewModel.vmId = "";
                        picker.currentId = "";
                    }
                }
                WorkstationPicker {
                    id: picker
                    objectName: "workstationChooser"
                    Layout.preferredWidth: 260
                    store: section.store
                    placeholderText: qsTr("One workstation…")
                    onChosen: (workstationId, label) => viewModel.vmId = workstationId
                }
                Row {
                    spacing: 4
                    Repeater {
                        model: viewModel.windows
                        Button {
                            id: windowButton
                            required property var modelData
                            objectName: "window" + modelData.hours
                            text: modelData.label
                            highlighted: viewModel.windowHours === modelData.hours
                            flat: !highlighted
                            Accessible.checkable: true
                            Accessible.checked: highlighted
                            onClicked: viewModel.windowHours = windowButton.modelData.hours
                        }
                    }
                }
            }

            Label {
                objectName: "loadingText"
                visible: viewModel.loading && !viewModel.hasSummary
                Layout.leftMargin: 24
                text: qsTr("Loading analytics…")
                color: Theme.textMuted
            }
            Label {
                objectName: "errorText"
                visible: viewModel.errorText !== ""
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.fillWidth: true
                text: viewModel.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }

            ColumnLayout {
                objectName: "emptyState"
                visible: viewModel.hasSummary && viewModel.empty
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.fillWidth: true
                spacing: 6
                Label {
                    text: qsTr("No activity recorded for this period")
                    color: Theme.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    text: qsTr("These figures are aggregated from the activity samples the agent reports. Once a monitored machine with activity logging enabled has reported for this window, its productivity split and time-per-application appear here.")
                }
            }

            GridLayout {
                objectName: "tiles"
                visible: viewModel.hasSummary && !viewModel.empty
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.fillWidth: true
                columns: section.width > 900 ? 4 : 2
                columnSpacing: 12
                rowSpacing: 12
                opacity: viewModel.loading ? 0.6 : 1

                Repeater {
                    model: viewModel.tiles
                    FigureTile {
                        required property var modelData
                        Layout.fillWidth: true
                        title: modelData.title
                        value: modelData.value
                        footnote: modelData.footnote
                        trend: modelData.trend
                        trendText: modelData.trend === "up" ? qsTr("rising") : modelData.trend === "down" ? qsTr("falling") : ""
                    }
                }
            }

            RowLayout {
                visible: viewModel.hasSummary && !viewModel.empty
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.fillWidth: true
                spacing: 12
                opacity: viewModel.loading ? 0.6 : 1

                ChartCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 1
                    title: qsTr("Total tracked time")
                    subtitle: viewModel.totalText
                    HorizontalBarChart {
                        objectName: "categoryChart"
                        Layout.fillWidth: true
                        title: qsTr("Total tracked time")
                        bars: viewModel.categoryBars
                        valueWidth: 110
                    }
                }
                ChartCard {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
                    Layout.preferredWidth: 1
                    title: qsTr("Top applications")
                    HorizontalBarChart {
                        objectName: "applicationChart"
                        Layout.fillWidth: true
                        title: qsTr("Top applications")
                        bars: viewModel.applicationBars
                        valueWidth: 70
                    }
                }
            }

            CategoryRulesPanel {
                Layout.leftMargin: 24
                Layout.rightMargin: 24
                Layout.fillWidth: true
                rules: viewModel.rules
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
