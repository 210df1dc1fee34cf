pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Media
import KorvaneTeam.Retention

// One workstation's recordings: a page at a time, playback, and deletion one by one, by selection or
// all at once. Used by the Screen Recordings section and the workstation page.
ColumnLayout {
    id: list

    required property ApiClient api
    required property MediaArchiveSync engine
    required property string vmId
    // "this employee" when none is known.
    property string employee: ""
    property bool canDelete: false
    readonly property string employeeName: employee !== "" ? employee : qsTr("this employee")
    readonly property RecordingsBrowser browser: recordings
    readonly property RecordingPlayback playback: playbackModel

    spacing: 12

    RecordingsBrowser {
        id: recordings
        objectName: "recordingsBrowser"
        api: list.api
        vmId: list.vmId
    }

    RecordingPlayback {
        id: playbackModel
        objectName: "playback"
        api: list.api
        onFailed: message => notice.show(message, "error")
    }

    MediaDeletion {
        id: deletion
        objectName: "recordingDeletion"
        api: list.api
        recordings: true
        vmId: list.vmId
        employee: list.employeeName
        onNotice: (text, tone) => text === "" ? notice.clear() : notice.show(text, tone)
        onReloadRequested: recordings.reload()
        onSelectionCleared: recordings.clearSelection()
        onRemoved: (ids, everything) => {
            if (playbackModel.playingId !== "" && (everything || ids.indexOf(playbackModel.playingId) >= 0))
                playbackModel.close();
            recordings.afterDeletion(ids, everything);
        }
    }

    Component.onDestruction: playbackModel.close()
    // Another employee starts afresh: their list, no player, no notice of the one before (the deletion
    // drops its own state and clears the notice).
    onVmIdChanged: playbackModel.close()

    NoticeLine {
        id: notice
        objectName: "notice"
        Layout.fillWidth: true
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        CheckBox {
            objectName: "selectPage"
            visible: list.canDelete && recordings.items.length > 0
            tristate: true
            checkState: recordings.allSelected ? Qt.Checked : recordings.selectedIds.length > 0 ? Qt.PartiallyChecked : Qt.Unchecked
            nextCheckState: () => recordings.allSelected ? Qt.Unchecked : Qt.Checked
            onClicked: recordings.selectAll(!recordings.allSelected)
        }
        Label {
            objectName: "titleLine"
            text: qsTr("SCREEN RECORDINGS") + recordings.titleSuffix
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.weight: Font.DemiBold
        }
        RetentionBadge {
            objectName: "retentionBadge"
            api: list.api
            kind: "recordings"
            canManage: list.canDelete
        }
        Item { Layout.fillWidth: true }
        SaveAndClearButton {
            objectName: "saveAndClear"
            visible: list.canDelete
            engine: list.engine
            vmId: list.vmId
            employee: list.employeeName
            onFinished: (text, tone) => {
                notice.show(text, tone);
                recordings.reload();
            }
        }
        Button {
            objectName: "deleteAll"
            visible: list.canDelete && recordings.items.length > 0
            text: qsTr("Delete all for employee")
            onClicked: deletion.deleteAll()
        }
        Button {
            text: qsTr("Refresh")
            onClicked: recordings.reload()
        }
    }

    DeletionJobProgress {
        Layout.fillWidth: true
        deletion: deletion
    }

    SelectionBar {
        Layout.fillWidth: true
        visible: list.canDelete && count > 0
        count: recordings.selectedIds.length
        noun: count === 1 ? qsTr("recording") : qsTr("recordings")
        showTotalSize: true
        totalBytes: recordings.selectedBytes
        onClearRequested: recordings.clearSelection()
        onDeleteRequested: deletion.deleteSelected(recordings.selectedIds)
    }

    BusyMark {
        Layout.alignment: Qt.AlignHCenter
        running: recordings.loading
        visible: running
    }

    ColumnLayout {
        objectName: "loadFailed"
        visible: !recordings.loading && recordings.failed
        Label {
            text: recordings.errorText
            textFormat: Text.PlainText
            color: Theme.danger
        }
        Label {
            text: qsTr("Could not load recordings")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            text: qsTr("This is not the same as “no recordings” — nothing here says whether this machine has any.")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }

    ColumnLayout {
        objectName: "emptyList"
        visible: !recordings.loading && !recordings.failed && recordings.items.length === 0
        Label {
            text: qsTr("No recordings yet")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            text: qsTr("Recordings appear here once the agent uploads them (enable Screen Recording in Policies).")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }

    // At a fixed size in a plain item: resizing the navigator while its page buttons are rebuilt
    // crashes Qt 6.4's layouts.
    Item {
        Layout.fillWidth: true
        implicitHeight: navigator1.visible ? navigator1.height : 0
        PageNavigator {
            id: navigator1
            width: parent.width
            height: 48
            visible: !recordings.loading && !recordings.failed
            page: recordings.page
            pageSize: 100
            total: recordings.totalCount
            noun: qsTr("recordings")
            onPageRequested: page => recordings.goToPage(page)
        }
    }

    ListView {
        objectName: "recordingRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 120
        visible: !recordings.failed
        clip: true
        model: recordings.items
        spacing: 4

        delegate: Rectangle {
            id: row

            required property var modelData
            readonly property bool playing: modelData.id === playbackModel.playingId
            readonly property bool selected: recordings.selectedIds.indexOf(modelData.id) >= 0

            width: ListView.view.width
            height: 48
            radius: 6
            color: playing ? Qt.alpha(Theme.accent, 0.15) : selected ? Theme.surfaceRaised : Theme.surface
            border.color: Theme.border

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                spacing: 8
                CheckBox {
                    visible: list.canDelete
                    checked: row.selected
                    onToggled: recordings.setSelected(row.modelData.id, checked)
                }
                Label {
                    text: row.modelData.startText
                    textFormat: Text.PlainText
                    color: Theme.text
                }
                Label {
                    visible: row.modelData.onDemand
                    text: qsTr("On-demand")
                    textFormat: Text.PlainText
                    color: Theme.info
                    font.pixelSize: 12
                }
                Label {
                    Layout.fillWidth: true
                    text: row.modelData.lengthText
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                Button {
                    text: qsTr("Play")
                    onClicked: playbackModel.play(row.modelData)
                }
                IconButton {
                    visible: list.canDelete
                    iconName: "delete"
                    iconColor: Theme.danger
                    label: qsTr("Delete recording")
                    onClicked: deletion.deleteOne(row.modelData)
                }
            }
        }
    }

    // At a fixed size in a plain item: resizing the navigator while its page buttons are rebuilt
    // crashes Qt 6.4's layouts.
    Item {
        Layout.fillWidth: true
        implicitHeight: navigator2.visible ? navigator2.height : 0
        PageNavigator {
            id: navigator2
            width: parent.width
            height: 48
            visible: !recordings.loading && !recordings.failed
            page: recordings.page
            pageSize: 100
            total: recordings.totalCount
            noun: qsTr("recordings")
            onPageRequested: page => recordings.goToPage(page)
        }
    }

    Popup {
        id: player
        objectName: "player"
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: parent ? Math.min(parent.width - 64, 960) : 800
        height: parent ? Math.min(parent.height - 64, 640) : 600
        modal: true
        visible: playbackModel.playingId !== ""
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onClosed: {
            videoLoader.setSource("");
            if (playbackModel.playingId !== "")
                playbackModel.close();
        }
        onOpened: videoLoader.setSource("qrc:/KorvaneTeam/Media/RecordingVideo.qml", { playback: playbackModel })
        Material.theme: Theme.dark ? Material.Dark : Material.Light

        background: Rectangle {
            color: Theme.surface
            radius: 8
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: playbackModel.startText
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: playbackModel.detailText
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
                Item { Layout.fillWidth: true }
                Button {
                    text: qsTr("Close player")
                    onClicked: playbackModel.close()
                }
            }
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Loader {
                    id: videoLoader
                    anchors.fill: parent
                }
                BusyMark {
                    anchors.centerIn: parent
                    running: playbackModel.loading
                    visible: running
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Button {
                    objectName: "playPause"
                    text: playbackModel.playing ? qsTr("Pause") : qsTr("Play")
                    enabled: playbackModel.ready
                    onClicked: playbackModel.togglePlaying()
                }
                Slider {
                    Layout.fillWidth: true
                    from: 0
                    to: Math.max(1, playbackModel.durationMs)
                    value: playbackModel.positionMs
                    enabled: playbackModel.seekable
                    onMoved: playbackModel.seek(value)
                }
                Label {
                    text: Format.duration(playbackModel.positionMs / 1000) + " / " + Format.duration(playbackModel.durationMs / 1000)
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
            }
        }
    }
}
