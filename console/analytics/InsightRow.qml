import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One insight: its icon in its tone, and its text.
RowLayout {
    id: row

    required property string text
    required property string tone
    required property string icon

    readonly property string glyph: {
        switch (icon) {
        case "fleet": return "▣";
        case "offline": return "○";
        case "error": return "!";
        case "stopped": return "■";
        case "update": return "↑";
        case "reconnecting": return "↻";
        case "connecting": return "…";
        case "tickets": return "⚿";
        case "consent": return "✓";
        case "clear": return "✓";
        default: return "•";
        }
    }

    spacing: 10

    Rectangle {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        radius: 12
        color: Tone.tint(row.tone, Theme.dark ? 0.25 : 0.14)
        Label {
            anchors.centerIn: parent
            text: row.glyph
            color: Tone.color(row.tone)
            font.pixelSize: 12
            font.weight: Font.Bold
        }
    }
    Label {
        Layout.fillWidth: true
        text: row.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.text
        font.pixelSize: 13
    }
}
