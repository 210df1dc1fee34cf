import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// One screenshot: the image (through the signed-in client), its category, title and capture time. It
// opens the viewer once its image has loaded.
Rectangle {
    id: tile

    required property var item
    required property bool canDelete
    required property bool selected

    signal openRequested()
    signal selectToggled(bool selected)
    signal deleteRequested()

    readonly property string imageSource: ScreenshotImages.source(item.screenshotRef ?? "")
    readonly property color categoryColor: tile.item.category === "Productive" ? Theme.success
                                         : tile.item.category === "Neutral" ? Theme.info
                                         : tile.item.category === "Unproductive" ? Theme.danger : Theme.neutral

    implicitWidth: 220
    implicitHeight: 200
    radius: 8
    color: Theme.surface
    border.color: selected ? Theme.accent : Theme.border

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: 116

            Image {
                id: image
                objectName: "tileImage"
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectFit
                sourceSize.width: 440
                source: tile.imageSource
            }
            BusyMark {
                anchors.centerIn: parent
                running: image.status === Image.Loading
                visible: running
            }
            Label {
                objectName: "unavailable"
                anchors.centerIn: parent
                visible: image.status === Image.Error || tile.imageSource === ""
                text: qsTr("Unavailable")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            MouseArea {
                anchors.fill: parent
                enabled: image.status === Image.Ready
                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                onClicked: tile.openRequested()
            }
            CheckBox {
                objectName: "tileSelect"
                visible: tile.canDelete
                anchors.left: parent.left
                anchors.top: parent.top
                checked: tile.selected
                onToggled: tile.selectToggled(checked)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 6
            Rectangle {
                Layout.preferredHeight: 18
                Layout.preferredWidth: categoryLabel.implicitWidth + 12
                radius: 9
                color: Qt.alpha(tile.categoryColor, 0.15)
                Label {
                    id: categoryLabel
                    anchors.centerIn: parent
                    text: tile.item.category ?? ""
                    textFormat: Text.PlainText
                    color: tile.categoryColor
                    font.pixelSize: 11
                }
            }
            Label {
                Layout.fillWidth: true
                text: tile.item.title ?? ""
                textFormat: Text.PlainText
                color: Theme.text
                elide: Text.ElideRight
            }
            IconButton {
                objectName: "tileDelete"
                visible: tile.canDelete
                iconName: "delete"
                iconSize: 18
                iconColor: Theme.danger
                label: qsTr("Delete screenshot")
                onClicked: tile.deleteRequested()
            }
        }
        Label {
            Layout.fillWidth: true
            text: tile.item.dateTimeText ?? ""
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
}
