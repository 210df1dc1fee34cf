pragma Singleton
import QtQuick
import KorvaneTeam.Ui

// Maps the tone names the workstation rules give ("success", "warning", "danger", "info", "neutral")
// to the theme's colours.
QtObject {
    function color(tone: string): color {
        switch (tone) {
        case "success": return Theme.success;
        case "warning": return Theme.warning;
        case "danger": return Theme.danger;
        case "info": return Theme.info;
        default: return Theme.neutral;
        }
    }

    function tint(tone: string, strength: real): color {
        const c = color(tone);
        return Qt.rgba(c.r, c.g, c.b, strength);
    }
}
