import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// A tile's statistics: the server-applied quality, frame rate, bit rate, latency and the secure mark.
RowLayout {
    id: line

    property var stats: ({})
    property var appliedQuality: ({})
    property int textSize: 11
    readonly property bool hasQuality: appliedQuality.profile !== undefined

    spacing: 12

    Label {
        id: qualityLabel

        text: qsTr("Quality %1").arg(line.hasQuality ? line.appliedQuality.profile : "—")
        color: Theme.textMuted
        font.pixelSize: line.textSize
        HoverHandler { id: qualityHover }
        ToolTip.visible: qualityHover.hovered && line.hasQuality
        ToolTip.text: line.hasQuality
                      ? qsTr("Server-applied profile: %1 @ %2 fps")
                            .arg(line.appliedQuality.maxWidth === 0 ? qsTr("native resolution")
                                                                    : line.appliedQuality.maxWidth + "×" + line.appliedQuality.maxHeight)
                            .arg(line.appliedQuality.targetFps)
                      : ""
    }
    Label {
        text: qsTr("FPS %1").arg(line.stats.fps ?? "—")
        color: Theme.textMuted
        font.pixelSize: line.textSize
    }
    Label {
        text: qsTr("Bitrate %1").arg(line.stats.bitrate ?? "—")
        color: Theme.textMuted
        font.pixelSize: line.textSize
    }
    Label {
        text: qsTr("Latency %1").arg(line.stats.roundTripTime ?? "—")
        color: Theme.textMuted
        font.pixelSize: line.textSize
        HoverHandler { id: latencyHover }
        ToolTip.visible: latencyHover.hovered
        ToolTip.text: qsTr("Round-trip time on the selected ICE candidate pair.")
    }
    Item { Layout.fillWidth: true }
    Label {
        text: qsTr("Secure")
        color: Theme.success
        font.pixelSize: line.textSize
    }
}
