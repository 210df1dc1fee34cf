import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui

// The pop-out stream window's mode. Live viewing is not built yet; the page names the workstation
// it was opened for and offers the way back to the console.
Rectangle {
    id: root

    required property WindowContext context
    required property ApiClient api

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: root.context.location.queryValue("vmName") || qsTr("Stream window")
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Live viewing is not available in this build yet.")
            font.pixelSize: 15
            color: Theme.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Exit Stream")
            onClicked: root.context.location.navigate("/")
        }
    }
}
