import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// One summary figure: its label, the value and a footnote.
Rectangle {
    id: tile

    property string label: ""
    property string value: ""
    property string footnote: ""

    implicitWidth: 170
    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Theme.surface
    border.color: Theme.border
    Accessible.role: Accessible.StaticText
    Accessible.name: tile.label + ": " + tile.value + ", " + tile.footnote

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 2

        Label {
            text: tile.label
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
        Label {
            text: tile.value
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
        Label {
            text: tile.footnote
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 11
        }
    }
}
