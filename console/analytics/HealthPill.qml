import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A rounded status summary in its tone's colour.
Label {
    id: pill

    property string tone: "neutral"

    textFormat: Text.PlainText
    color: Tone.color(tone)
    font.pixelSize: 12
    font.weight: Font.DemiBold
    leftPadding: 12
    rightPadding: 12
    topPadding: 5
    bottomPadding: 5
    background: Rectangle {
        radius: height / 2
        color: Tone.tint(pill.tone, Theme.dark ? 0.22 : 0.12)
    }
}
