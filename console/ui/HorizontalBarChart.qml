pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// One row per bar: its label, a bar scaled to `maxValue` (the largest value when 0) and its value text.
// `bars` is a list of { label, value, valueText, tone }; tone is a theme tone name ("success", "info",
// "warning", "danger", "neutral", "accent"). The accessible name states every bar's figures.
Item {
    id: chart

    property string title
    property var bars: []
    property real maxValue: 0
    property int labelWidth: 110
    property int valueWidth: 110
    property int barHeight: 10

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

    implicitWidth: 360
    implicitHeight: rows.implicitHeight

    Accessible.role: Accessible.Chart
    Accessible.name: (title ? title + ": " : "") + bars.map(b => b.label + " " + b.valueText).join(", ")

    ColumnLayout {
        id: rows
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 10

        Repeater {
            objectName: "barRows"
            model: chart.bars

            RowLayout {
                id: row
                required property var modelData
                Layout.fillWidth: true
                spacing: 10

                Label {
                    Layout.preferredWidth: chart.labelWidth
                    text: row.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.text
                    elide: Text.ElideRight
                    font.pixelSize: 13
                }
                Rectangle {
                    Layout.fillWidth: true
                    Layout.preferredHeight: chart.barHeight
                    radius: height / 2
                    color: Theme.surfaceRaised

                    Rectangle {
                        objectName: "barFill"
                        width: parent.width * Math.max(0, Math.min(1, (Number(row.modelData.value) || 0) / chart.scale))
                        height: parent.height
                        radius: parent.radius
                        color: chart.toneColor(row.modelData.tone || "")
                    }
                }
                Label {
                    Layout.preferredWidth: chart.valueWidth
                    horizontalAlignment: Text.AlignRight
                    text: row.modelData.valueText
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }
    }
}
