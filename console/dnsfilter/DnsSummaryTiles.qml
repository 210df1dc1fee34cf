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
            model: [
                { label: qsTr("Events (24 h)"), value: tiles.summary.total, color: Theme.text },
                { label: qsTr("Blocked"), value: tiles.summary.blocked, color: Theme.danger },
                { label: qsTr("Flagged"), value: tiles.summary.alerted, color: Theme.warning },
                { label: qsTr("Allowed"), value: tiles.summary.allowed, color: Theme.success }
            ]
            delegate: Rectangle {
                id: tile
                required property var modelData
                implicitWidth: 140
                implicitHeight: 64
                radius: 8
                color: Theme.surface
                border.color: Theme.border
                Accessible.name: tile.modelData.label + ": " + Format.count(tile.modelData.value || 0)
                ColumnLayout {
                    anchors.fill: parent
                    anchors.margins: 10
                    Label { text: tile.modelData.label; color: Theme.textMuted; textFormat: Text.PlainText }
                    Label { text: Format.count(tile.modelData.value || 0); color: tile.modelData.color; font.pixelSize: 20; font.weight: Font.DemiBold; textFormat: Text.PlainText }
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
