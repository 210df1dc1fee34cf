pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// Overview's productivity card: tracked total, productive share, the category bar with its legend and
// the top five applications.
Card {
    id: card

    required property EmployeeSession session
    signal seeActivity()

    title: summary.title

    WorkSummary {
        id: summary
        session: card.session
        days: period.days
        onDaysChanged: reload()
        Component.onCompleted: reload()
    }

    RowLayout {
        Layout.fillWidth: true
        PeriodChooser { id: period }
        Item { Layout.fillWidth: true }
        Button {
            text: qsTr("See my activity")
            flat: true
            onClicked: card.seeActivity()
        }
    }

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
        spacing: 10

        RowLayout {
            spacing: 8
            Label {
                objectName: "trackedTotal"
                text: Format.duration(summary.totalSeconds)
                color: Theme.text
                font.pixelSize: 28
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("tracked")
                color: Theme.textMuted
            }
            Item { Layout.fillWidth: true }
            Label {
                text: qsTr("%1% productive").arg(summary.productiveShare)
                color: Theme.success
                font.weight: Font.DemiBold
            }
        }
        CategoryBar {
            categories: summary.categories
        }
        Flow {
            Layout.fillWidth: true
            spacing: 14
            Repeater {
                model: summary.categories
                delegate: Label {
                    required property var modelData
                    text: "● " + modelData.label + " " + Format.duration(modelData.seconds)
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }
        Label {
            visible: summary.applications.length > 0
            text: qsTr("Top applications")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Repeater {
            model: summary.topApplications
            delegate: RowLayout {
                id: app
                required property var modelData
                Layout.fillWidth: true
                Rectangle {
                    width: 24
                    height: 24
                    radius: 6
                    color: Theme.surfaceRaised
                    border.color: Theme.border
                    Label {
                        anchors.centerIn: parent
                        text: app.modelData.name.charAt(0).toUpperCase()
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                }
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
        }
    }
}
