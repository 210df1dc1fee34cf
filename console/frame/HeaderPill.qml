import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A rounded status pill with a coloured dot, for the header's fleet summary and posture figure.
Label {
    id: pill

    property string tone: "neutral"

    textFormat: Text.PlainText
    color: Theme.text
    font.pixelSize: 13
    font.weight: Font.Medium
    leftPadding: 26
    rightPadding: 12
    topPadding: 6
    bottomPadding: 6
    background: Rectangle {
        radius: height / 2
        color: Tone.tint(pill.tone, Theme.dark ? 0.18 : 0.10)
        border.color: Tone.tint(pill.tone, 0.45)

        Rectangle {
            x: 11
            anchors.verticalCenter: parent.verticalCenter
            width: 8
            height: 8
            radius: 4
            color: Tone.color(pill.tone)
        }
    }
}
