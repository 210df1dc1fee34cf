import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// The signed-in administrator's picture, or the initials while there is none, while it loads and when it
// cannot be loaded (the engine fetches only from the server).
Rectangle {
    id: avatar

    required property ConsoleSession session
    property int size: 34

    implicitWidth: size
    implicitHeight: size
    radius: picture.status === Image.Ready ? 8 : size / 2
    color: Theme.accent
    clip: true
    Accessible.role: Accessible.Graphic
    Accessible.name: avatar.session.displayName

    Label {
        objectName: "initials"
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: avatar.session.initials
        color: Theme.accentText
        font.weight: Font.DemiBold
    }

    Image {
        id: picture

        objectName: "avatarImage"
        anchors.fill: parent
        visible: status === Image.Ready
        source: avatar.session.avatarSource
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        cache: true
    }
}
