pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import QtMultimedia
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Live
import KorvaneTeam.Ui

// The window's stream mode: one workstation's live screen full-size with its technical figures,
// quality, display choice, fit or native scale, full screen, reconnect and exit.
Rectangle {
    id: root

    required property WindowContext context
    required property ApiClient api

    readonly property string vmId: context.location.queryValue("vmId")
    readonly property string vmName: context.location.queryValue("vmName") || qsTr("this VM")
    readonly property string employee: context.location.queryValue("employee")
    readonly property StreamWindowModel model: streamModel
    readonly property string controllerState: streamModel.controller ? streamModel.controller.state : "idle"
    readonly property bool authorized: controllerState === "authorized"
    property bool nativeScale: false
    property bool overlayShown: true
    property bool controlsShown: true
    // The overlay's figures, "—" while unknown.
    readonly property var figures: streamModel.stats

    color: "#0b0f14"

    StreamWindowModel {
        id: streamModel

        api: root.api
        vmId: root.vmId
        videoOutput: video
    }

    Component.onCompleted: {
        if (Window.window)
            Window.window.title = qsTr("Live — %1 · KorvaneTeam").arg(root.vmName);
        streamModel.start();
    }
    Component.onDestruction: streamModel.unload()

    Connections {
        target: root.Window.window
        ignoreUnknownSignals: true
        // Hidden to the tray is hidden for good: the session stops (nobody sees the picture, and the
        // employee's notice must not stay up), and the window returns to where the stream was opened.
        function onVisibleChanged() {
            if (root.Window.window.visible || root.vmId === "")
                return;
            streamModel.unload();
            root.context.location.navigate(root.context.location.path);
        }
        function onVisibilityChanged() {
            const full = root.Window.window.visibility === Window.FullScreen;
            if (full !== root.fullScreen) {
                root.fullScreen = full;
                streamModel.noteFullScreen(full);
            }
        }
    }
    property bool fullScreen: false

    function toggleFullScreen() {
        if (!Window.window)
            return;
        Window.window.visibility = root.fullScreen ? Window.Windowed : Window.FullScreen;
    }

    function exitStream() {
        streamModel.exitStream();
        root.context.location.navigate(root.context.location.path);
    }

    Label {
        anchors.centerIn: parent
        visible: root.vmId === ""
        text: qsTr("No VM specified for this view.")
        color: "white"
        font.pixelSize: 16
    }

    // The control bar shows for 4 s after it appears; moving the mouse brings it back.
    Timer {
        id: hideControls

        interval: 4000
        running: root.controlsShown
        onTriggered: root.controlsShown = false
    }
    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.NoButton
        onPositionChanged: if (!root.controlsShown) root.controlsShown = true
    }

    Item {
        id: pictureArea

        anchors.fill: parent
        visible: root.vmId !== ""
        clip: true

        VideoOutput {
            id: video

            anchors.centerIn: parent
            width: root.nativeScale && sourceRect.width > 0 ? sourceRect.width : parent.width
            height: root.nativeScale && sourceRect.height > 0 ? sourceRect.height : parent.height
            fillMode: VideoOutput.PreserveAspectFit
            visible: root.authorized && streamModel.mediaState === "connected"
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            visible: root.controllerState === "requesting"

            BusyMark { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Requesting stream authorization…")
                color: "white"
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            visible: root.controllerState === "denied"

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Not authorized")
                color: "white"
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: streamModel.controller ? streamModel.controller.error : ""
                color: "#c6ccd5"
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Retry")
                onClicked: streamModel.retry()
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            visible: root.authorized && streamModel.mediaState === "failed"

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Connection failed")
                color: "white"
                font.pixelSize: 20
            }
            Button {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Reconnect")
                onClicked: streamModel.retry()
            }
        }

        ColumnLayout {
            anchors.centerIn: parent
            spacing: 10
            visible: root.authorized && streamModel.mediaState !== "connected" && streamModel.mediaState !== "failed"

            BusyMark { Layout.alignment: Qt.AlignHCenter; running: parent.visible }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Negotiating connection to agent…")
                color: "white"
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Waiting on the VM's agent to answer.")
                color: "#c6ccd5"
            }
        }
    }

    RowLayout {
        anchors.left: parent.left
        anchors.top: parent.top
        anchors.margins: 16
        spacing: 8
        visible: root.authorized

        Label {
            text: qsTr("LIVE") + " · " + (streamModel.remoteControlPermitted ? qsTr("CONTROL AVAILABLE")
                                           : streamModel.audioPermitted ? qsTr("AUDIO + VIEW") : qsTr("VIEW ONLY"))
            color: "white"
            font.pixelSize: 12
            font.weight: Font.Bold
            padding: 6
            background: Rectangle { radius: 4; color: "#c62828" }
        }
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.topMargin: 16
        spacing: 8

        Label {
            Layout.alignment: Qt.AlignHCenter
            visible: streamModel.banner !== "" && !streamModel.stopped
            text: streamModel.banner
            color: "white"
            padding: 8
            background: Rectangle { radius: 6; color: "#cc8a5a00" }
        }
        Button {
            id: unmuteButton

            Layout.alignment: Qt.AlignHCenter
            visible: streamModel.soundBlocked && streamModel.audioPermitted && streamModel.mediaState === "connected"
            text: qsTr("Click to unmute")
            onClicked: streamModel.unmute()
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Audio is muted — the browser blocked autoplay with sound. Click to turn on listen (this machine's system audio).")
        }
    }

    Rectangle {
        id: overlay

        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 16
        visible: root.authorized && root.overlayShown
        width: overlayGrid.implicitWidth + 24
        height: overlayGrid.implicitHeight + 20
        radius: 8
        color: "#b3000000"

        ColumnLayout {
            id: overlayGrid

            anchors.centerIn: parent
            spacing: 4

            Repeater {
                model: [
                    [qsTr("Source resolution"), streamModel.sourceResolution],
                    [qsTr("Rendered resolution"), root.figures.renderedResolution],
                    [qsTr("FPS"), root.figures.fps],
                    [qsTr("Bitrate"), root.figures.bitrate],
                    [qsTr("Packet loss"), root.figures.packetLoss],
                    [qsTr("Jitter"), root.figures.jitter],
                    [qsTr("Round-trip time"), root.figures.roundTripTime],
                    [qsTr("Codec"), root.figures.codec],
                    [qsTr("Session duration"), streamModel.duration]
                ]

                delegate: RowLayout {
                    id: figureRow

                    required property var modelData

                    spacing: 16
                    Label {
                        Layout.preferredWidth: 130
                        text: figureRow.modelData[0]
                        color: "#aab2bd"
                        font.pixelSize: 12
                    }
                    Label {
                        Layout.preferredWidth: 110
                        text: figureRow.modelData[1] ?? "—"
                        color: "white"
                        font.pixelSize: 12
                    }
                }
            }
        }
    }

    Rectangle {
        id: controlBar

        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 16
        objectName: "controlBar"
        visible: root.vmId !== ""
        opacity: root.controlsShown ? 1 : 0
        // A faded-out bar takes no clicks: they would press buttons nobody sees.
        enabled: root.controlsShown
        Behavior on opacity { NumberAnimation { duration: 200 } }
        width: Math.min(parent.width - 32, barRow.implicitWidth + 24)
        height: barRow.implicitHeight + 16
        radius: 10
        color: "#e6161b22"
        // The bar is dark over the video in both themes, so its controls use the dark palette.
        Material.theme: Material.Dark
        Material.foreground: "white"

        RowLayout {
            id: barRow

            anchors.fill: parent
            anchors.margins: 8
            spacing: 8

            ColumnLayout {
                spacing: 0
                Label {
                    text: root.employee || root.vmName
                    color: "white"
                    font.weight: Font.DemiBold
                }
                Label {
                    text: root.vmName
                    color: "#aab2bd"
                    font.pixelSize: 11
                }
            }

            ColumnLayout {
                spacing: 2
                Label {
                    visible: streamModel.qualityError !== ""
                    text: streamModel.qualityError
                    color: "#ff8a80"
                    font.pixelSize: 11
                }
                Button {
                    id: qualityButton

                    text: streamModel.qualityLabel
                    flat: true
                    onClicked: qualityMenu.open()

                    Menu {
                        id: qualityMenu

                        y: -implicitHeight
                        Repeater {
                            model: streamModel.qualityModes
                            MenuItem {
                                required property string modelData
                                text: modelData
                                highlighted: modelData === streamModel.qualityMode
                                onTriggered: streamModel.changeQuality(modelData)
                            }
                        }
                    }
                }
            }

            Button {
                text: root.nativeScale ? qsTr("Native 1:1") : qsTr("Fit to Screen")
                flat: true
                onClicked: root.nativeScale = !root.nativeScale
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Toggle fit-to-screen / native 1:1")
            }

            Button {
                id: displayButton

                visible: streamModel.displays.length > 1
                text: streamModel.displayLabel
                flat: true
                onClicked: displayMenu.open()

                Menu {
                    id: displayMenu

                    y: -implicitHeight
                    Repeater {
                        model: streamModel.displays
                        MenuItem {
                            required property var modelData
                            text: modelData.label
                            highlighted: modelData.selected
                            onTriggered: streamModel.chooseDisplay(modelData.id)
                        }
                    }
                }
            }

            Button {
                text: "⟳"
                flat: true
                onClicked: streamModel.reconnect()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Reconnect")
            }
            Button {
                text: root.fullScreen ? qsTr("Exit Full Screen") : qsTr("Full Screen")
                flat: true
                onClicked: root.toggleFullScreen()
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Full screen")
            }
            Button {
                text: qsTr("Overlay")
                flat: true
                checkable: true
                checked: root.overlayShown
                onClicked: root.overlayShown = !root.overlayShown
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Toggle technical overlay")
            }
            Label {
                text: root.authorized ? qsTr("Secure Connection") : qsTr("Not connected")
                color: root.authorized ? "#81c784" : "#aab2bd"
                font.pixelSize: 12
            }
            Button {
                text: qsTr("Exit Stream")
                highlighted: true
                onClicked: root.exitStream()
            }
        }
    }
}
