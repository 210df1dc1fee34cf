import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// The screen snapshot of a held install or file, cropped to the card's thumbnail. The picture comes
// through the signed-in client (`image://screenshots/`); without one, or when it fails, "no snapshot".
Rectangle {
    id: thumb

    property string screenshotRef: ""
    property string altText: ""

    implicitWidth: 120
    implicitHeight: 68
    radius: 6
    color: Theme.surfaceRaised
    border.color: Theme.border
    clip: true

    Image {
        id: picture

        objectName: "snapshotImage"
        anchors.fill: parent
        anchors.margins: 1
        // The provider is the screenshot image call; the image is released with the card.
        source: thumb.screenshotRef !== "" ? "image://screenshots/" + encodeURIComponent(thumb.screenshotRef) : ""
        asynchronous: true
        cache: false
        fillMode: Image.PreserveAspectCrop
        sourceSize.width: 240
        visible: status === Image.Ready
        Accessible.role: Accessible.Graphic
        Accessible.name: thumb.altText
    }

    Label {
        anchors.centerIn: parent
        visible: picture.status !== Image.Ready
        text: picture.status === Image.Loading ? qsTr("Loading…") : qsTr("no snapshot")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 11
    }
}
