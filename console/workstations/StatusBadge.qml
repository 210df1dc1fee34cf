import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A workstation's connection state: a rounded label in the status colour with a dot before it; the dot
// pulses while the agent is (re)connecting.
Rectangle {
    id: badge

    property string label: ""
    property string tone: "neutral"
    property bool pulses: false
    readonly property color toneColor: Tone.color(tone)

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    radius: height / 2
    color: Tone.tint(tone, Theme.dark ? 0.22 : 0.12)

    RowLayout {
        id: row

        anchors.centerIn: parent
        spacing: 6

        Rectangle {
            id: dot

            Layout.preferredWidth: 7
            Layout.preferredHeight: 7
            radius: 3.5
            // A colour step: the next frame re-draws without rebuilding the window's batches, which a
            // change of opacity across 1 would.
            color: pulse.bright ? badge.toneColor : Qt.rgba(badge.toneColor.r, badge.toneColor.g, badge.toneColor.b, 0.3)

            // Steps about twice a second while shown in an active window; no frame per refresh.
            Pulse {
                id: pulse

                objectName: "statusPulse"
                running: badge.pulses
            }
        }
        Label {
            text: badge.label
            textFormat: Text.PlainText
            color: badge.toneColor
            font.pixelSize: 12
            font.weight: Font.DemiBold
        }
    }
}
