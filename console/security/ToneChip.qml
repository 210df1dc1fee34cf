import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A short label on a tinted background in one of the tones "green", "amber", "red", "blue" or "grey".
Rectangle {
    id: chip

    property string text: ""
    property string tone: "grey"
    property string hint: ""
    readonly property color toneColor: tone === "green" ? Theme.success
                                     : tone === "amber" ? Theme.warning
                                     : tone === "red" ? Theme.danger
                                     : tone === "blue" ? Theme.info : Theme.neutral

    implicitWidth: label.implicitWidth + 14
    implicitHeight: label.implicitHeight + 6
    radius: 4
    color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, Theme.dark ? 0.22 : 0.12)
    border.color: Qt.rgba(toneColor.r, toneColor.g, toneColor.b, 0.45)
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    Label {
        id: label
        anchors.centerIn: parent
        text: chip.text
        textFormat: Text.PlainText
        color: chip.toneColor
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }

    HoverHandler {
        id: hover
        enabled: chip.hint !== ""
    }
    ToolTip.visible: hover.hovered && chip.hint !== ""
    ToolTip.text: chip.hint
    ToolTip.delay: 400
}
