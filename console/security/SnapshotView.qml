import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import KorvaneTeam.Ui

// A screenshot full size over the window, with a title; any click (or Escape) closes it.
Popup {
    id: view

    property string title: ""
    property string source: ""

    objectName: "snapshotView"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width - 48 : 800
    height: parent ? parent.height - 48 : 600
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Theme.dark ? Material.Dark : Material.Light

    background: Rectangle {
        color: Theme.surface
        radius: 8
    }

    Label {
        id: heading
        anchors.top: parent.top
        anchors.left: parent.left
        anchors.right: parent.right
        text: view.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: 16
        font.weight: Font.DemiBold
    }

    Image {
        objectName: "snapshotImage"
        anchors.top: heading.bottom
        anchors.topMargin: 8
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        source: view.opened ? view.source : ""
        fillMode: Image.PreserveAspectFit
        asynchronous: true
        cache: false
    }

    Label {
        anchors.centerIn: parent
        visible: view.source === ""
        text: qsTr("Unavailable")
        color: Theme.textMuted
    }

    MouseArea {
        anchors.fill: parent
        onClicked: view.close()
    }
}
