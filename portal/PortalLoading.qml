import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

Rectangle {
    color: Theme.background

    Label {
        anchors.centerIn: parent
        text: qsTr("Loading…")
        color: Theme.textMuted
        font.pixelSize: 16
    }
}
