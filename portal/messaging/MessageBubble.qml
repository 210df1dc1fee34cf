import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// One message: a bubble on its sender's side, or the marker a deletion left.
Item {
    id: bubble

    required property Conversation conversation
    required property string messageId
    required property string sender
    required property string body
    required property string createdUtc
    required property string time
    required property bool read
    required property bool hasAttachment
    required property string fileName
    required property string sizeText
    required property string deleted
    required property bool inlineImage
    required property bool own
    property bool administratorSide: false
    property string employeeName: ""
    property bool canDelete: false

    signal deleteRequested(string messageId)
    signal imageOpened(string messageId)

    readonly property string downloadState: conversation.downloads[messageId] ?? ""
    readonly property string senderLabel: own ? qsTr("You")
        : administratorSide ? (employeeName !== "" ? employeeName : qsTr("Employee"))
        : qsTr("Administrator")

    implicitHeight: deleted === "" ? card.implicitHeight + 8 : marker.implicitHeight + 12
    width: ListView.view ? ListView.view.width : implicitWidth

    Label {
        id: marker
        objectName: "deletedMarker"
        visible: bubble.deleted !== ""
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.verticalCenter: parent.verticalCenter
        width: Math.min(implicitWidth, parent.width - 24)
        horizontalAlignment: Text.AlignHCenter
        text: bubble.deleted === "Conversation"
              ? qsTr("Conversation deleted by administrator · %1").arg(Format.dateTime(bubble.createdUtc))
              : qsTr("Message deleted by administrator") + (bubble.administratorSide ? " · " + bubble.time : "")
        color: Theme.textMuted
        font.italic: true
        wrapMode: Text.Wrap
    }

    Pane {
        id: card
        visible: bubble.deleted === ""
        anchors.right: bubble.own ? parent.right : undefined
        anchors.left: bubble.own ? undefined : parent.left
        anchors.top: parent.top
        width: Math.min(implicitWidth, bubble.width * 0.78)
        padding: 12
        background: Rectangle {
            radius: 12
            color: bubble.own ? Theme.accent : Theme.surfaceRaised
            border.color: Theme.border
            border.width: bubble.own ? 0 : 1
        }

        ColumnLayout {
            width: parent.width
            spacing: 6

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: bubble.senderLabel
                    textFormat: Text.PlainText
                    color: bubble.own ? Theme.accentText : Theme.text
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                ToolButton {
                    objectName: "deleteMessage"
                    visible: bubble.canDelete
                    text: "🗑"
                    implicitHeight: 28
                    Accessible.name: qsTr("Delete message")
                    ToolTip.text: qsTr("Delete message")
                    ToolTip.visible: hovered
                    onClicked: bubble.deleteRequested(bubble.messageId)
                }
            }
            Label {
                Layout.fillWidth: true
                Layout.maximumWidth: 520
                visible: bubble.body !== ""
                text: bubble.body
                textFormat: Text.PlainText
                color: bubble.own ? Theme.accentText : Theme.text
                wrapMode: Text.Wrap
            }

            // An inline picture.
            ColumnLayout {
                visible: bubble.hasAttachment && bubble.inlineImage
                spacing: 4
                Image {
                    id: picture
                    objectName: "attachmentImage"
                    Layout.maximumWidth: 360
                    Layout.maximumHeight: 240
                    Layout.preferredWidth: status === Image.Ready ? Math.min(360, implicitWidth) : 200
                    Layout.preferredHeight: status === Image.Ready ? Math.min(240, implicitHeight) : 24
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                    source: bubble.hasAttachment && bubble.inlineImage ? AttachmentImages.source(bubble.messageId) : ""
                    sourceSize.width: 720
                    sourceSize.height: 480
                    TapHandler { onTapped: if (picture.status === Image.Ready) bubble.imageOpened(bubble.messageId) }
                    Label {
                        anchors.centerIn: parent
                        visible: picture.status !== Image.Ready
                        text: picture.status === Image.Error ? qsTr("Couldn't load image") : qsTr("Loading image…")
                        color: bubble.own ? Theme.accentText : Theme.textMuted
                    }
                }
                Button {
                    flat: true
                    text: bubble.downloadState === "downloading" ? qsTr("Downloading…")
                        : bubble.fileName + (bubble.sizeText !== "" ? " · " + bubble.sizeText : "")
                    onClicked: bubble.conversation.download(bubble.messageId)
                }
            }

            // Any other file.
            ItemDelegate {
                objectName: "attachmentCard"
                Layout.fillWidth: true
                visible: bubble.hasAttachment && !bubble.inlineImage
                onClicked: bubble.conversation.download(bubble.messageId)
                background: Rectangle {
                    radius: 8
                    color: Theme.surface
                    border.color: Theme.border
                }
                contentItem: ColumnLayout {
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: "📄 " + (bubble.fileName !== "" ? bubble.fileName : qsTr("attachment"))
                        textFormat: Text.PlainText
                        color: Theme.text
                        elide: Text.ElideMiddle
                    }
                    Label {
                        text: bubble.downloadState === "downloading" ? qsTr("Downloading…")
                            : bubble.downloadState === "failed" ? qsTr("Couldn't download — tap to retry")
                            : qsTr("%1 · tap to download").arg(bubble.sizeText)
                        color: bubble.downloadState === "failed" ? Theme.danger : Theme.textMuted
                        font.pixelSize: 12
                    }
                }
            }

            Label {
                Layout.alignment: Qt.AlignRight
                text: bubble.time + (bubble.own && bubble.read ? qsTr(" · Read") : "")
                color: bubble.own ? Theme.accentText : Theme.textMuted
                font.pixelSize: 11
            }
        }
    }
}
