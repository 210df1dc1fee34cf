import QtQuick
import QtMultimedia
import KorvaneTeam.Media

// The player and its picture, made only while a recording is open: an idle list creates no audio
// or video device.
Item {
    id: video

    required property RecordingPlayback playback

    MediaPlayer {
        id: mediaPlayer
        videoOutput: videoOutput
        audioOutput: AudioOutput {}
    }

    VideoOutput {
        id: videoOutput
        objectName: "videoOutput"
        anchors.fill: parent
    }

    Component.onCompleted: video.playback.player = mediaPlayer
    Component.onDestruction: {
        if (video.playback.player === mediaPlayer)
            video.playback.player = null;
    }
}
