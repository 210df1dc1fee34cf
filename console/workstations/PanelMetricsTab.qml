pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The panel's Metrics: the load of a connected workstation in three cards, and the stream figures,
// which read "—" because the panel itself runs no viewing session.
ColumnLayout {
    id: metrics

    required property WorkstationPanelModel model

    spacing: 16

    PanelSection {
        Layout.fillWidth: true
        title: qsTr("CURRENT PERFORMANCE")
        visible: metrics.model.connected

        Repeater {
            model: metrics.model.metricCards
            delegate: Rectangle {
                id: metricCard

                required property var modelData
                readonly property var reading: modelData.reading

                objectName: "metricCard"
                Layout.fillWidth: true
                implicitHeight: cardColumn.implicitHeight + 24
                radius: 8
                color: Theme.surfaceRaised
                border.color: Theme.border
                Accessible.role: Accessible.Grouping
                Accessible.name: modelData.title + ": " + reading.text + ", " + reading.verdict

                ColumnLayout {
                    id: cardColumn

                    anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                    spacing: 6

                    Label {
                        text: metricCard.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                    Label {
                        text: metricCard.reading.text
                        textFormat: Text.PlainText
                        color: metricCard.reading.reported ? Tone.color(metricCard.reading.tone) : Theme.textMuted
                        font.pixelSize: 28
                        font.weight: Font.DemiBold
                    }
                    Rectangle {
                        Layout.fillWidth: true
                        Layout.preferredHeight: 6
                        radius: 3
                        color: Theme.border
                        Rectangle {
                            width: parent.width * metricCard.reading.barPercent / 100
                            height: parent.height
                            radius: parent.radius
                            color: Tone.color(metricCard.reading.tone)
                        }
                    }
                    RowLayout {
                        Layout.fillWidth: true
                        Label {
                            visible: metricCard.modelData.showEnds
                            text: "0%"
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }
                        Label {
                            Layout.fillWidth: true
                            horizontalAlignment: Text.AlignHCenter
                            text: metricCard.reading.verdict
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 11
                            font.weight: metricCard.reading.verdict === "High" ? Font.Bold : Font.Normal
                        }
                        Label {
                            visible: metricCard.modelData.showEnds
                            text: "100%"
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 11
                        }
                    }
                }
            }
        }
    }

    PanelSection {
        Layout.fillWidth: true
        title: qsTr("STREAM QUALITY")
        visible: metrics.model.connected

        Repeater {
            model: metrics.model.streamRows
            delegate: RowLayout {
                id: streamRow

                required property var modelData

                Layout.fillWidth: true
                Label {
                    Layout.preferredWidth: 160
                    text: streamRow.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                Label {
                    Layout.fillWidth: true
                    text: streamRow.modelData.value
                    textFormat: Text.PlainText
                    color: Theme.text
                }
            }
        }
    }

    ColumnLayout {
        objectName: "metricsUnavailable"
        Layout.fillWidth: true
        Layout.topMargin: 24
        visible: !metrics.model.connected
        spacing: 6

        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("Metrics unavailable")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 16
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: metrics.model.metricsUnavailableText
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }
}
