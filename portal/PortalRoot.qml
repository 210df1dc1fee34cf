import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui

// The employee portal's mode. The portal is not built yet; the page says so and offers the way to
// the administrators' console.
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
            text: qsTr("Employee portal")
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("The employee portal is not available in this build yet.")
            font.pixelSize: 15
            color: Theme.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Go to the administrators' console")
            onClicked: root.context.location.navigate("/")
        }
    }
}
