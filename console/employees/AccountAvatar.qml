import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A round picture of a person, or their initials when there is none.
Rectangle {
    id: avatar

    property string source: ""
    property string initials: "?"
    property bool online: false
    property bool showsPresence: false

    implicitWidth: 32
    implicitHeight: 32
    radius: width / 2
    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.18)

    Image {
        id: picture

        anchors.fill: parent
        visible: status === Image.Ready
        source: avatar.source
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 64
        sourceSize.height: 64
        asynchronous: true
    }
    Label {
        anchors.centerIn: parent
        visible: !picture.visible
        text: avatar.initials
        textFormat: Text.PlainText
        color: Theme.accent
        font.pixelSize: Math.max(10, avatar.height * 0.38)
        font.weight: Font.DemiBold
    }
    Rectangle {
        visible: avatar.showsPresence && avatar.online
        width: Math.max(8, avatar.width / 4)
        height: width
        radius: width / 2
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        color: Theme.success
        border.color: Theme.surface
        border.width: 2
        Accessible.name: qsTr("Connected")
    }
}
