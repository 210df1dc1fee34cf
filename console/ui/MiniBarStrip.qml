pragma ComponentBehavior: Bound
import QtQuick
import KorvaneTeam.Ui

// A compact strip of thin columns with no labels, for a trend at a glance (a day per column, say).
// `values` are numbers scaled to `maxValue` (the largest when 0); `valueTexts` (optional, same length)
// state them in the accessible name, which falls back to the numbers.
Item {
    id: strip

    property string title
    property var values: []
    property var valueTexts: []
    property real maxValue: 0
    property string tone: "accent"
    property real spacing: 2

    readonly property real scale: {
        let largest = maxValue;
        if (largest <= 0) {
            for (const v of values)
                largest = Math.max(largest, Number(v) || 0);
        }
        return largest > 0 ? largest : 1;
    }
    readonly property color toneColor: {
        switch (tone) {
        case "success": return Theme.success;
        case "info": return Theme.info;
        case "warning": return Theme.warning;
        case "danger": return Theme.danger;
        case "accent": return Theme.accent;
        default: return Theme.neutral;
        }
    }

    implicitWidth: 120
    implicitHeight: 28

    Accessible.role: Accessible.Chart
    Accessible.name: (title ? title + ": " : "")
                     + values.map((v, i) => strip.valueTexts.length > i ? strip.valueTexts[i] : String(v)).join(", ")

    Row {
        anchors.fill: parent
        spacing: strip.spacing

        Repeater {
            objectName: "stripColumns"
            model: strip.values

            Item {
                id: column
                required property var modelData
                width: strip.values.length > 0
                       ? Math.max(1, (strip.width - strip.spacing * (strip.values.length - 1)) / strip.values.length) : 0
                height: strip.height

                Rectangle {
                    objectName: "barFill"
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: Math.max(1, parent.height * Math.max(0, Math.min(1, (Number(column.modelData) || 0) / strip.scale)))
                    radius: Math.min(2, width / 2)
                    color: strip.toneColor
                }
            }
        }
    }
}
