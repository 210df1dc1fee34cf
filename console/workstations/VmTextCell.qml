import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A plain text cell of the Virtual Machines table.
Label {
    property bool strong: false
    property bool monospace: false
    property bool muted: false

    height: 56
    leftPadding: 12
    rightPadding: 8
    verticalAlignment: Text.AlignVCenter
    textFormat: Text.PlainText
    elide: Text.ElideRight
    color: muted ? Theme.textMuted : Theme.text
    font.weight: strong ? Font.Medium : Font.Normal
    font.family: monospace ? "monospace" : Theme.fontFamily
    font.pixelSize: monospace ? 12 : 13
}
