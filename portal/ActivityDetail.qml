pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// My Activity's detail: the change against the previous period, seven days of mini bars, the
// categories with their shares and every application on request.
Card {
    id: card

    required property EmployeeSession session
    property bool showAll: false

    title: summary.title
    menuName: qsTr("Productivity options")
    menuActions: [
        Action {
            text: qsTr("Refresh")
            onTriggered: summary.reload()
        }
    ]

    WorkSummary {
        id: summary
        session: card.session
        detailed: true
        days: period.days
        onDaysChanged: {
            card.showAll = false;
            reload();
        }
        Component.onCompleted: reload()
    }

    PeriodChooser { id: period }

    Label {
        visible: summary.loading && !summary.loaded
        text: qsTr("Loading…")
        color: Theme.textMuted
    }
    RowLayout {
        visible: summary.errorText !== ""
        Label {
            Layout.fillWidth: true
            text: summary.errorText
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            text: qsTr("Try again")
            onClicked: summary.reload()
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: summary.loaded && summary.errorText === ""
        spacing: 12

        RowLayout {
            spacing: 10
            Label {
                text: Format.duration(summary.totalSeconds)
                color: Theme.text
                font.pixelSize: 28
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("%1% productive").arg(summary.productiveShare)
                color: Theme.success
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "periodChange"
                visible: summary.changeText !== ""
                text: summary.changeText
                color: summary.changeText.startsWith("+") ? Theme.success : Theme.danger
                font.weight: Font.DemiBold
                ToolTip.text: qsTr("Tracked time compared with the previous period")
                ToolTip.visible: changeHover.hovered
                HoverHandler { id: changeHover }
            }
        }

        // Seven days of mini bars; the chart components can take this place.
        RowLayout {
            Layout.fillWidth: true
            visible: summary.bars.length > 0
            spacing: 6
            Repeater {
                model: summary.bars
                delegate: ColumnLayout {
                    id: day
                    required property var modelData
                    spacing: 2
                    Item {
                        Layout.preferredWidth: 22
                        Layout.preferredHeight: 60
                        Rectangle {
                            anchors.bottom: parent.bottom
                            width: parent.width
                            height: parent.height * day.modelData.height
                            radius: 4
                            color: day.modelData.today ? Theme.accent : Theme.info
                            opacity: day.modelData.today ? 1 : 0.6
                        }
                        Accessible.name: day.modelData.text
                        ToolTip.text: day.modelData.text
                        ToolTip.visible: barHover.hovered
                        HoverHandler { id: barHover }
                    }
                    Label {
                        text: day.modelData.label
                        color: Theme.textMuted
                        font.pixelSize: 10
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Label {
                text: qsTr("Keep going!")
                color: Theme.accent
                font.weight: Font.DemiBold
            }
        }

        CategoryBar { categories: summary.categories }
        Repeater {
            model: summary.categories
            delegate: RowLayout {
                id: category
                required property var modelData
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: category.modelData.label
                    color: Theme.text
                }
                Label {
                    text: Format.duration(category.modelData.seconds) + " · " + category.modelData.share + "%"
                    color: Theme.textMuted
                }
            }
        }

        Label {
            text: qsTr("Top applications")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            visible: summary.applications.length === 0
            text: qsTr("No application time recorded for this period yet.")
            color: Theme.textMuted
        }
        Repeater {
            model: card.showAll ? summary.applications : summary.topApplications
            delegate: ColumnLayout {
                id: app
                required property var modelData
                Layout.fillWidth: true
                spacing: 2
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: app.modelData.name
                        textFormat: Text.PlainText
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        text: Format.duration(app.modelData.seconds)
                        color: Theme.textMuted
                    }
                }
                Rectangle {
                    Layout.preferredWidth: Math.max(4, app.width * app.modelData.fraction)
                    Layout.preferredHeight: 6
                    radius: 3
                    color: Theme.accent
                }
            }
        }
        Button {
            objectName: "viewAllApps"
            visible: summary.applications.length > 5
            flat: true
            text: card.showAll ? qsTr("Show fewer") : qsTr("View all apps")
            onClicked: card.showAll = !card.showAll
        }
    }
}
