import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import KorvaneTeam.Ui

// A ring filled to `percent` (0–100) in the tone's colour over a track, with `centerText` inside.
// The accessible name is `title` and the centre text.
Item {
    id: ring

    property string title
    property real percent: 0
    property string centerText: Math.round(percent) + "%"
    property string tone: "success"
    property real thickness: 12

    readonly property real clamped: Math.max(0, Math.min(100, percent))
    readonly property real radius: Math.min(width, height) / 2 - thickness / 2
    readonly property color toneColor: {
        switch (tone) {
        case "success": return Theme.success;
        case "info": return Theme.info;
        case "warning": return Theme.warning;
        case "danger": return Theme.danger;
        case "accent": return Theme.accent;
        default: return Theme.neutral;
        }
    }

    implicitWidth: 120
    implicitHeight: 120

    Accessible.role: Accessible.Chart
    Accessible.name: (title ? title + ": " : "") + centerText

    Shape {
        anchors.fill: parent

        ShapePath {
            fillColor: "transparent"
            strokeColor: Theme.surfaceRaised
            strokeWidth: ring.thickness
            capStyle: ShapePath.FlatCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: 0
                sweepAngle: 360
            }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: ring.clamped > 0 ? ring.toneColor : "transparent"
            strokeWidth: ring.thickness
            capStyle: ring.clamped >= 100 ? ShapePath.FlatCap : ShapePath.RoundCap
            PathAngleArc {
                centerX: ring.width / 2
                centerY: ring.height / 2
                radiusX: ring.radius
                radiusY: ring.radius
                startAngle: -90
                sweepAngle: 360 * ring.clamped / 100
            }
        }
    }

    Label {
        anchors.centerIn: parent
        text: ring.centerText
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: Math.max(12, ring.radius * 0.45)
        font.weight: Font.DemiBold
    }
}
