pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// Side-by-side columns scaled to `maxValue` (the largest value when 0), each with its value text above
// and its label below. `bars` is a list of { label, value, valueText, tone, tooltip }; the tooltip is
// optional. The accessible name states every bar's figures.
Item {
    id: chart

    property string title
    property var bars: []
    property real maxValue: 0
    property int barWidth: 28

    readonly property real scale: {
        let largest = maxValue;
        if (largest <= 0) {
            for (const bar of bars)
                largest = Math.max(largest, Number(bar.value) || 0);
        }
        return largest > 0 ? largest : 1;
    }

    function toneColor(tone: string): color {
        switch (tone) {
        case "success": return Theme.success;
        case "info": return Theme.info;
        case "warning": return Theme.warning;
        case "danger": return Theme.danger;
        case "accent": return Theme.accent;
        default: return Theme.neutral;
        }
    }

    implicitWidth: 240
    implicitHeight: 140

    Accessible.role: Accessible.Chart
    Accessible.name: (title ? title + ": " : "") + bars.map(b => b.label + " " + b.valueText).join(", ")

    RowLayout {
        anchors.fill: parent
        spacing: 8

        Repeater {
            objectName: "barColumns"
            model: chart.bars

            ColumnLayout {
                id: column
                required property var modelData
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 4

                Item {
                    Layout.fillWidth: true
                    Layout.fillHeight: true

                    Rectangle {
                        id: bar
                        objectName: "barFill"
                        anchors.bottom: parent.bottom
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: Math.min(chart.barWidth, parent.width)
                        height: Math.max(2, (parent.height - valueLabel.height - 4)
                                * Math.max(0, Math.min(1, (Number(column.modelData.value) || 0) / chart.scale)))
                        radius: 4
                        color: chart.toneColor(column.modelData.tone || "")

                        HoverHandler { id: hover }
                        ToolTip.visible: hover.hovered && !!column.modelData.tooltip
                        ToolTip.text: column.modelData.tooltip || ""
                    }
                    Label {
                        id: valueLabel
                        anchors.bottom: bar.top
                        anchors.bottomMargin: 4
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: column.modelData.valueText
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 12
                        font.weight: Font.DemiBold
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: column.width
                    text: column.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    elide: Text.ElideRight
                    font.pixelSize: 11
                }
            }
        }
    }
}
