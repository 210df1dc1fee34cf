import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// The employee's photo, or the initials on a tinted circle.
Rectangle {
    id: avatar

    property string photo: ""
    property string initials: "?"
    property int size: 40

    implicitWidth: size
    implicitHeight: size
    radius: size / 2
    color: Theme.accent
    clip: true

    Label {
        anchors.centerIn: parent
        visible: avatar.photo === ""
        text: avatar.initials
        color: Theme.accentText
        font.pixelSize: avatar.size * 0.38
        font.weight: Font.DemiBold
    }
    Image {
        anchors.fill: parent
        visible: avatar.photo !== ""
        source: avatar.photo
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
        asynchronous: true
    }
}
