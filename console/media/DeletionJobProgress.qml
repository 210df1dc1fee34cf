import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// A background deletion job while it runs.
ColumnLayout {
    id: progress

    required property MediaDeletion deletion

    visible: deletion.jobActive
    spacing: 4

    Label {
        objectName: "jobText"
        Layout.fillWidth: true
        text: progress.deletion.jobText
        textFormat: Text.PlainText
        color: Theme.text
        wrapMode: Text.Wrap
    }
    ProgressBar {
        Layout.fillWidth: true
        from: 0
        to: 100
        value: progress.deletion.jobPercent
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("You can keep working; this page refreshes when it finishes.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
    }
}
