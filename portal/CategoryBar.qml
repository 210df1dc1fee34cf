pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Layouts
import KorvaneTeam.Ui

// The four categories side by side in one bar; categories without time are left out.
Item {
    id: bar

    // [{ key, label, seconds, share }]
    property var categories: []
    readonly property double total: categories.reduce((sum, c) => sum + c.seconds, 0)

    function colourOf(key) {
        return key === "Productive" ? Theme.success
             : key === "Neutral" ? Theme.info
             : key === "Unproductive" ? Theme.danger
             : Theme.neutral;
    }

    implicitHeight: 12
    Layout.fillWidth: true
    Accessible.role: Accessible.Chart
    Accessible.name: categories.map(c => c.label + " " + Format.duration(c.seconds)).join(", ")

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Theme.border
        visible: bar.total <= 0
    }

    Row {
        anchors.fill: parent
        visible: bar.total > 0
        Repeater {
            model: bar.categories.filter(c => c.seconds > 0)
            delegate: Rectangle {
                required property var modelData
                width: bar.width * modelData.seconds / bar.total
                height: bar.height
                color: bar.colourOf(modelData.key)
            }
        }
    }
}
