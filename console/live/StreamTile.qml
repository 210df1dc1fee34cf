import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtMultimedia
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Live

// One workstation on the Live Monitoring grid: its status and presence, and a view-only session that
// starts only when the administrator asks for it (starting one notifies the employee).
Rectangle {
    id: tile

    required property string vmId
    required property WorkstationStore store
    required property ApiClient api
    // Tabs, a page of one and the featured row show the same content in larger type.
    property bool large: false

    property var record: store.get(vmId)
    readonly property bool connected: record.status === "connected"
    property bool viewing: false
    property var presence: null
    property bool presenceFailed: false
    readonly property bool live: presence !== null && presence.notificationState === "LiveMonitoringActive"
    readonly property int textSize: large ? 15 : 13

    signal openStreamRequested(string vmId, string vmName, string employee)

    radius: 10
    color: Theme.surface
    border.width: live ? 2 : 1
    border.color: live ? Theme.success : Theme.border
    implicitHeight: column.implicitHeight + 16

    onConnectedChanged: {
        if (!connected) {
            viewing = false;
            presence = null;
            presenceFailed = false;
        } else {
            store.requestPresence(vmId);
        }
    }
    Component.onCompleted: if (connected) store.requestPresence(vmId)

    function popOut() {
        tile.openStreamRequested(tile.vmId, tile.record.vm, tile.record.employee);
    }

    Connections {
        target: tile.store
        function onDataChanged() { tile.record = tile.store.get(tile.vmId); }
        function onModelReset() { tile.record = tile.store.get(tile.vmId); }
        function onPresenceArrived(id: string, answer: var) {
            if (id !== tile.vmId || !tile.connected)
                return;
            tile.presence = answer;
            tile.presenceFailed = false;
        }
        function onPresenceFailed(id: string, message: string) {
            if (id === tile.vmId && tile.connected)
                tile.presenceFailed = true;
        }
    }

    Timer {
        interval: 5000
        repeat: true
        running: tile.connected
        onTriggered: tile.store.requestPresence(tile.vmId)
    }

    TileStreamDriver {
        id: driver

        api: tile.api
        store: tile.store
        vmId: tile.vmId
        active: tile.viewing && tile.connected
        videoOutput: video
        onSessionEnded: tile.viewing = false
    }

    // A click anywhere on a connected tile pops it out; its buttons take their own clicks.
    MouseArea {
        anchors.fill: parent
        enabled: tile.connected
        cursorShape: tile.connected ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.popOut()
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 8
        spacing: 8

        Rectangle {
            id: picture

            Layout.fillWidth: true
            Layout.preferredHeight: width * 9 / 16
            radius: 8
            color: Theme.dark ? "#0b0f14" : "#1d232b"
            clip: true

            VideoOutput {
                id: video

                anchors.fill: parent
                fillMode: VideoOutput.PreserveAspectFit
                visible: driver.mediaState === "connected"
            }

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 6
                visible: !tile.connected

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "\u25A2"
                    color: "#8a94a3"
                    font.pixelSize: 28
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: tile.record.statusLabel ?? ""
                    color: "#c6ccd5"
                    font.pixelSize: tile.textSize
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 6
                visible: tile.connected && !tile.viewing

                Button {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Start viewing")
                    highlighted: true
                    onClicked: tile.viewing = true
                }
                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Notifies %1").arg(tile.record.employee ?? "")
                    color: "#c6ccd5"
                    font.pixelSize: 12
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                spacing: 6
                visible: tile.connected && tile.viewing && driver.mediaState === "failed"

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Connection failed")
                    color: "#f0b4b4"
                    font.pixelSize: tile.textSize
                }
                Button {
                    Layout.alignment: Qt.AlignHCenter
                    text: qsTr("Try again")
                    onClicked: tile.viewing = false
                }
            }

            RowLayout {
                anchors.centerIn: parent
                spacing: 8
                visible: tile.connected && tile.viewing && driver.mediaState !== "connected"
                         && driver.mediaState !== "failed"

                BusyMark {
                    Layout.preferredWidth: 28
                    Layout.preferredHeight: 28
                    running: parent.visible
                }
                Label {
                    text: qsTr("Connecting…")
                    color: "#c6ccd5"
                    font.pixelSize: tile.textSize
                }
            }

            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: bannerText.implicitHeight + 8
                color: "#cc8a5a00"
                visible: driver.mediaState === "connected" && driver.banner !== ""

                Label {
                    id: bannerText

                    anchors.centerIn: parent
                    text: driver.banner
                    color: "white"
                    font.pixelSize: 12
                }
            }

            RowLayout {
                anchors.left: parent.left
                anchors.top: parent.top
                anchors.margins: 8
                spacing: 6

                ToneChip {
                    visible: tile.live
                    text: "\u25CF " + qsTr("LIVE")
                    tone: "success"
                    solid: true
                    opacity: livePulse.bright ? 1 : 0.55

                    Pulse {
                        id: livePulse

                        running: tile.live
                    }
                }
                ToneChip {
                    text: qsTr("VIEW ONLY")
                    tone: "neutral"
                    solid: true
                }
            }

            StatusBadge {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 8
                label: tile.record.statusLabel ?? ""
                tone: tile.record.statusTone ?? "neutral"
                pulses: tile.record.statusPulses ?? false
            }

            RoundButton {
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 6
                visible: tile.connected
                text: "\u2197"
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Pop out to a separate window")
                onClicked: tile.popOut()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Rectangle {
                Layout.preferredWidth: tile.large ? 36 : 30
                Layout.preferredHeight: Layout.preferredWidth
                radius: width / 2
                color: Theme.accent

                Label {
                    anchors.centerIn: parent
                    text: tile.record.initials ?? ""
                    color: Theme.accentText
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 0

                Label {
                    Layout.fillWidth: true
                    text: tile.record.employee ?? ""
                    color: Theme.text
                    elide: Text.ElideRight
                    font.pixelSize: tile.textSize
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: tile.record.vm ?? ""
                    color: Theme.textMuted
                    elide: Text.ElideRight
                    font.pixelSize: 12
                }
            }
            Label {
                visible: tile.live
                text: qsTr("%1 viewing").arg(tile.presence ? tile.presence.activeViewerCount : 0)
                color: Theme.success
                font.pixelSize: 12
            }
            Label {
                id: unknownPresence

                visible: tile.presenceFailed && tile.presence === null
                text: qsTr("viewing state unknown")
                color: Theme.textMuted
                font.pixelSize: 12
                HoverHandler { id: unknownHover }
                ToolTip.visible: unknownHover.hovered
                ToolTip.text: qsTr("The presence endpoint could not be reached, so whether anyone is viewing is unknown.")
            }
        }

        StreamStatsLine {
            Layout.fillWidth: true
            stats: driver.stats
            appliedQuality: driver.appliedQuality
            textSize: tile.large ? 13 : 11
        }
    }
}
