pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A busy indicator that costs no frame per screen refresh: three dots whose lit one moves on about
// twice a second while it runs and its window is shown and active; it holds still otherwise.
BusyIndicator {
    id: control

    readonly property int step: pulse.step
    readonly property real dotSize: Math.max(3, Math.min(availableWidth, availableHeight) / 5)

    implicitWidth: 32
    implicitHeight: 32

    Pulse {
        id: pulse

        running: control.running
    }

    contentItem: Item {
        visible: control.running

        Row {
            anchors.centerIn: parent
            spacing: control.dotSize / 2

            Repeater {
                model: 3

                Rectangle {
                    required property int index

                    width: control.dotSize
                    height: width
                    radius: width / 2
                    // A colour change re-draws the frame without rebuilding the scene's batches, which an
                    // opacity crossing 1 would.
                    color: control.step % 3 === index ? Theme.accent
                                                      : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.35)
                }
            }
        }
    }
}
