pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The messages of one conversation, newest at the bottom, with the error line, the download bar and
// the composer. Both sides use it.
ColumnLayout {
    id: view

    required property Conversation conversation
    property string employeeName: ""
    property bool canDelete: false
    property alias composer: composer
    // What an empty conversation shows; the first line is the heading.
    property var emptyLines: [qsTr("No messages in this thread.")]

    signal deleteRequested(string messageId)

    spacing: 10

    Connections {
        target: view.conversation
        function onRefreshed() { list.positionViewAtEnd(); }
    }

    Label {
        visible: view.conversation.loading
        text: qsTr("Loading…")
        color: Theme.textMuted
    }

    ColumnLayout {
        objectName: "emptyConversation"
        Layout.fillWidth: true
        visible: view.conversation.loaded && view.conversation.messages.count === 0
        spacing: 4
        Repeater {
            model: view.emptyLines
            delegate: Label {
                required property string modelData
                required property int index
                Layout.fillWidth: true
                text: modelData
                color: index === 0 ? Theme.text : Theme.textMuted
                font.weight: index === 0 ? Font.DemiBold : Font.Normal
                wrapMode: Text.Wrap
            }
        }
    }

    ListView {
        id: list
        objectName: "messageList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        Layout.minimumHeight: 200
        visible: view.conversation.messages.count > 0
        clip: true
        spacing: 6
        model: view.conversation.messages
        ScrollBar.vertical: ScrollBar {}
        delegate: MessageBubble {
            conversation: view.conversation
            administratorSide: view.conversation.channel.administrator
            employeeName: view.employeeName
            canDelete: view.canDelete
            onDeleteRequested: (messageId) => view.deleteRequested(messageId)
            onImageOpened: (messageId) => {
                fullImage.source = AttachmentImages.source(messageId);
                fullView.open();
            }
        }
    }

    ProgressBar {
        objectName: "downloadBar"
        Layout.fillWidth: true
        visible: Object.values(view.conversation.downloads).indexOf("downloading") >= 0
        from: 0
        to: 1
        value: view.conversation.downloadProgress
    }

    Label {
        objectName: "conversationError"
        Layout.fillWidth: true
        visible: view.conversation.errorText !== ""
        text: view.conversation.errorText
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }

    Composer {
        id: composer
        Layout.fillWidth: true
        conversation: view.conversation
    }

    Popup {
        id: fullView
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: parent ? parent.width * 0.9 : 800
        height: parent ? parent.height * 0.9 : 600
        padding: 8
        onClosed: fullImage.source = ""
        Image {
            id: fullImage
            anchors.fill: parent
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
        TapHandler { onTapped: fullView.close() }
    }
}
