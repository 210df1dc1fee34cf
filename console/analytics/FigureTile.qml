import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// A figure card: title, the figure, a footnote and an optional trend mark ("up" green, "down" red).
Rectangle {
    id: tile

    property string title
    property string value
    property string footnote
    property string trend: ""
    property string trendText: ""

    implicitWidth: 200
    implicitHeight: column.implicitHeight + 32
    radius: 10
    color: Theme.surface
    border.color: Theme.border

    Accessible.role: Accessible.StaticText
    Accessible.name: title + ": " + value + (footnote ? ", " + footnote : "")

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 4

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: tile.title
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                objectName: "trendMark"
                visible: tile.trend !== ""
                text: (tile.trend === "up" ? "▲ " : "▼ ") + tile.trendText
                textFormat: Text.PlainText
                color: tile.trend === "up" ? Theme.success : Theme.danger
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
        }
        Label {
            text: tile.value
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: tile.footnote
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            elide: Text.ElideRight
        }
    }
}
