pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Media

// One workstation's end-of-day report: pick a UTC day (today at the latest), read the stored report,
// or have it generated again.
Flickable {
    id: view

    required property ApiClient api
    required property string vmId
    readonly property DailyReportModel model: reports
    // The shown report's texts (a map; see DailyReportModel::report).
    readonly property var report: reports.report

    contentHeight: page.implicitHeight + 32
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    DailyReportModel {
        id: reports
        api: view.api
        vmId: view.vmId
    }

    ColumnLayout {
        id: page
        x: 16
        y: 16
        width: view.width - 32
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Label {
                text: qsTr("DAY")
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "previousDay"
                text: "‹"
                flat: true
                Accessible.name: qsTr("Previous day")
                onClicked: reports.stepDay(-1)
            }
            TextField {
                id: dayField
                objectName: "dayField"
                Layout.preferredWidth: 130
                text: reports.day
                inputMask: "9999-99-99"
                onEditingFinished: reports.day = text
                Connections {
                    target: reports
                    function onDayChanged() { dayField.text = reports.day; }
                }
            }
            Button {
                objectName: "nextDay"
                text: "›"
                flat: true
                enabled: reports.canGoForward
                Accessible.name: qsTr("Next day")
                onClicked: reports.stepDay(1)
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "generateButton"
                text: reports.generateLabel
                enabled: !reports.generating && !reports.loading && view.vmId !== ""
                highlighted: !reports.hasReport
                onClicked: reports.generate()
            }
        }

        Label {
            objectName: "reportError"
            visible: reports.errorText !== ""
            Layout.fillWidth: true
            text: reports.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        BusyIndicator {
            visible: running
            running: reports.loading
            Layout.alignment: Qt.AlignHCenter
        }

        ColumnLayout {
            objectName: "reportEmpty"
            visible: !reports.loading && !reports.hasReport && reports.errorText === ""
            Label {
                text: qsTr("No report for this day yet")
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("Generate one to summarise the employee's apps, sites and tasks.")
                color: Theme.textMuted
            }
        }

        ColumnLayout {
            objectName: "report"
            visible: reports.hasReport && !reports.loading
            Layout.fillWidth: true
            spacing: 18

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Label {
                        text: qsTr("End-of-day summary")
                        color: Theme.text
                        font.pixelSize: 16
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        objectName: "modelBadge"
                        implicitWidth: badge.implicitWidth + 14
                        implicitHeight: badge.implicitHeight + 6
                        radius: 4
                        color: Theme.surfaceRaised
                        border.color: Theme.border
                        Label {
                            id: badge
                            anchors.centerIn: parent
                            text: view.report.badge ?? ""
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        HoverHandler { id: badgeHover }
                        ToolTip.visible: badgeHover.hovered
                        ToolTip.text: view.report.badgeHint ?? ""
                    }
                }
                Label {
                    objectName: "narrative"
                    Layout.fillWidth: true
                    text: view.report.narrative ?? ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
            }

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 6
                RowLayout {
                    Label {
                        objectName: "productivityTitle"
                        text: view.report.productivityTitle ?? ""
                        color: Theme.textMuted
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "breaksText"
                        visible: text !== ""
                        text: view.report.breaksText ?? ""
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
                Rectangle {
                    id: bar
                    objectName: "shareBar"
                    Layout.fillWidth: true
                    Layout.preferredHeight: 10
                    radius: 5
                    color: Theme.surfaceRaised
                    clip: true
                    Accessible.role: Accessible.Graphic
                    Accessible.name: (view.report.legend ?? []).join(", ")
                    Row {
                        anchors.fill: parent
                        Rectangle { width: bar.width * (view.report.productiveWidth ?? 0); height: bar.height; color: Theme.success }
                        Rectangle { width: bar.width * (view.report.neutralWidth ?? 0); height: bar.height; color: Theme.info }
                        Rectangle { width: bar.width * (view.report.unproductiveWidth ?? 0); height: bar.height; color: Theme.danger }
                    }
                }
                RowLayout {
                    spacing: 16
                    Repeater {
                        model: view.report.legend ?? []
                        delegate: Label {
                            required property string modelData
                            required property int index
                            objectName: "legend" + index
                            text: modelData
                            color: index === 0 ? Theme.success : index === 1 ? Theme.info : Theme.danger
                            font.pixelSize: 12
                        }
                    }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 32
                Repeater {
                    model: [{ title: qsTr("TOP APPLICATIONS"), items: view.report.topApps ?? [], name: "topApps" },
                            { title: qsTr("TOP WEBSITES"), items: view.report.topSites ?? [], name: "topSites" }]
                    delegate: ColumnLayout {
                        id: topList
                        required property var modelData
                        objectName: modelData.name
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        spacing: 4
                        Label {
                            text: topList.modelData.title
                            color: Theme.textMuted
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                        Label {
                            visible: topList.modelData.items.length === 0
                            text: "—"
                            color: Theme.textMuted
                        }
                        Repeater {
                            model: topList.modelData.items
                            delegate: RowLayout {
                                id: entry
                                required property var modelData
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: entry.modelData.name
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: Theme.text
                                }
                                Label {
                                    text: entry.modelData.time
                                    color: Theme.textMuted
                                }
                            }
                        }
                    }
                }
            }

            ColumnLayout {
                objectName: "tasks"
                visible: (view.report.tasks ?? []).length > 0
                Layout.fillWidth: true
                spacing: 6
                Label {
                    text: qsTr("TASKS OBSERVED")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: view.report.tasks ?? []
                        delegate: Rectangle {
                            id: task
                            required property string modelData
                            implicitWidth: taskLabel.implicitWidth + 16
                            implicitHeight: taskLabel.implicitHeight + 8
                            radius: 12
                            color: Theme.surfaceRaised
                            border.color: Theme.border
                            Label {
                                id: taskLabel
                                anchors.centerIn: parent
                                text: task.modelData
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }

            Label {
                objectName: "generatedText"
                text: view.report.generatedText ?? ""
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
            }
        }
    }
}
