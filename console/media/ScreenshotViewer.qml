import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// One screenshot full size, moving within the page and across pages.
Popup {
    id: viewer

    required property ScreenshotsBrowser browser
    required property bool canDelete

    signal deleteRequested(var item)

    readonly property var item: browser.viewerItem

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: parent ? parent.width - 64 : 800
    height: parent ? parent.height - 64 : 600
    modal: true
    visible: browser.viewerIndex >= 0
    closePolicy: Popup.CloseOnEscape
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    onClosed: if (browser.viewerIndex >= 0) browser.closeViewer()

    background: Rectangle {
        color: Theme.surface
        radius: 8
    }

    FocusScope {
        anchors.fill: parent
        focus: true
        Keys.onLeftPressed: viewer.browser.previous()
        Keys.onRightPressed: viewer.browser.next()

        ColumnLayout {
            anchors.fill: parent
            spacing: 8

            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "viewerTitle"
                        text: viewer.item.title ?? ""
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "viewerCaption"
                        Layout.fillWidth: true
                        text: viewer.browser.viewerCaption
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        elide: Text.ElideRight
                    }
                }
                Button {
                    text: qsTr("Previous")
                    enabled: viewer.browser.canPrevious
                    onClicked: viewer.browser.previous()
                }
                Button {
                    text: qsTr("Next")
                    enabled: viewer.browser.canNext
                    onClicked: viewer.browser.next()
                }
                Button {
                    objectName: "viewerDelete"
                    visible: viewer.canDelete
                    text: qsTr("Delete")
                    onClicked: viewer.deleteRequested(viewer.item)
                }
                IconButton {
                    iconName: "close"
                    label: qsTr("Close")
                    onClicked: viewer.browser.closeViewer()
                }
            }

            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true
                Image {
                    id: full
                    objectName: "viewerImage"
                    anchors.fill: parent
                    asynchronous: true
                    fillMode: Image.PreserveAspectFit
                    source: viewer.visible ? ScreenshotImages.source(viewer.item.screenshotRef ?? "") : ""
                }
                BusyMark {
                    anchors.centerIn: parent
                    running: full.status === Image.Loading
                    visible: running
                }
                Label {
                    anchors.centerIn: parent
                    visible: full.status === Image.Error
                    text: qsTr("Unavailable")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
            }

            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: viewer.item.url ?? ""
                textFormat: Text.PlainText
                color: Theme.info
                elide: Text.ElideMiddle
            }
        }
    }
}
