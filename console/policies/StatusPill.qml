import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// "Enabled", "Enabled and Required" or "Disabled".
Label {
    id: pill

    property bool on: false

    textFormat: Text.PlainText
    color: on ? Theme.success : Theme.textMuted
    font.pixelSize: 11
    font.weight: Font.DemiBold
    leftPadding: 8
    rightPadding: 8
    topPadding: 2
    bottomPadding: 2
    background: Rectangle {
        radius: 10
        color: Qt.alpha(pill.color, 0.12)
    }
}
