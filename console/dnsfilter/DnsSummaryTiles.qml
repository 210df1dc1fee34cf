pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// The 24-hour figures: four tiles and the most blocked domains.
ColumnLayout {
    id: tiles

    property var summary: ({})
    property int topCount: 6
    property string topHeading: qsTr("TOP BLOCKED")

    spacing: 8

    RowLayout {
        spacing: 8
        Repeater {
            // A fixed model: the tiles stay while the figures change.
            model: 4
            delegate: Rectangle {
                id: tile
                required property int index
                readonly property string label: [qsTr("Events (24 h)"), qsTr("Blocked"), qsTr("Flagged"), qsTr("Allowed")][index]
                readonly property real value: {
                    const figures = tiles.summary;
                    const v = [figures.total, figures.blocked, figures.alerted, figures.allowed][index];
                    return v === undefined ? 0 : v;
                }
                readonly property color tone: [Theme.text, Theme.danger, Theme.warning, Theme.success][index]
                implicitWidth: 140
                implicitHeight: 64
                radius: 8
                color: Theme.surface
                border.color: Theme.border
                Accessible.name: tile.label + ": " + Format.count(tile.value)
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    Label { text: tile.label; color: Theme.textMuted; textFormat: Text.PlainText }
                    Label { text: Format.count(tile.value); color: tile.tone; font.pixelSize: 20; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                }
            }
        }
    }
    Label {
        visible: (tiles.summary.topBlockedDomains || []).length > 0
        text: tiles.topHeading
        color: Theme.textMuted
        font.weight: Font.DemiBold
        textFormat: Text.PlainText
    }
    Flow {
        Layout.fillWidth: true
        spacing: 12
        Repeater {
            model: (tiles.summary.topBlockedDomains || []).slice(0, tiles.topCount)
            delegate: Label {
                required property var modelData
                text: modelData.domain + "  " + Format.count(modelData.count)
                color: Theme.text
                textFormat: Text.PlainText
            }
        }
    }
}
