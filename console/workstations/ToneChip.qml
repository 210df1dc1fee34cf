import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A small capitalised chip ("LOCKED", "MAINT", "IP MISMATCH") with a hint on hover.
Label {
    id: chip

    property string tone: "neutral"
    property string hint: ""
    // Over video or pictures the chip needs its own backdrop to stay readable.
    property bool solid: false

    textFormat: Text.PlainText
    color: Tone.color(tone)
    font.pixelSize: 10
    font.weight: Font.Bold
    leftPadding: 6
    rightPadding: 6
    topPadding: 2
    bottomPadding: 2
    background: Rectangle {
        radius: 4
        color: chip.solid ? Theme.surface : "transparent"

        Rectangle {
            anchors.fill: parent
            radius: 4
            color: Tone.tint(chip.tone, Theme.dark ? 0.22 : 0.12)
            border.color: Tone.tint(chip.tone, 0.5)
        }
    }

    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && chip.hint !== ""
    ToolTip.text: chip.hint
    ToolTip.delay: 400
    Accessible.description: chip.hint
}
