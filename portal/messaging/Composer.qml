pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// Writing a message: text (Enter sends, Shift+Enter breaks the line), files chosen, dropped or pasted,
// emoji, and Send, which sends one message per file.
Pane {
    id: composer

    required property Conversation conversation
    property string placeholder: qsTr("Type a message…  (Enter to send, Shift+Enter for a new line, or paste an image)")
    property bool canSend: true
    readonly property alias textArea: box

    padding: 10
    contentHeight: column.implicitHeight
    background: Rectangle {
        radius: 12
        color: Theme.surface
        border.color: drop.containsDrag ? Theme.accent : Theme.border
        border.width: drop.containsDrag ? 2 : 1
    }

    function send() {
        if (composer.canSend)
            conversation.send(box.text);
    }

    Connections {
        target: composer.conversation
        function onTextSent() { box.text = ""; }
    }

    ColumnLayout {
        id: column
        width: composer.availableWidth
        spacing: 8

        Repeater {
            model: composer.conversation.files
            delegate: RowLayout {
                id: chosen
                required property int index
                required property string name
                required property string sizeText
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: chosen.name + (chosen.sizeText !== "" ? " · " + chosen.sizeText : "")
                    textFormat: Text.PlainText
                    color: Theme.text
                    elide: Text.ElideMiddle
                }
                ToolButton {
                    text: "✕"
                    enabled: !composer.conversation.sending
                    Accessible.name: qsTr("Remove file")
                    ToolTip.text: qsTr("Remove file")
                    ToolTip.visible: hovered
                    onClicked: composer.conversation.files.remove(chosen.index)
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: composer.conversation.fileNotice !== ""
            Label {
                objectName: "fileNotice"
                Layout.fillWidth: true
                text: composer.conversation.fileNotice
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            ToolButton {
                text: "✕"
                Accessible.name: qsTr("Dismiss")
                onClicked: composer.conversation.clearFileNotice()
            }
        }

        ScrollView {
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(140, Math.max(44, box.implicitHeight))
            TextArea {
                id: box
                objectName: "messageBox"
                placeholderText: composer.placeholder
                wrapMode: TextEdit.Wrap
                Accessible.name: qsTr("Message")
                Keys.onPressed: (event) => {
                    if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                            && !(event.modifiers & Qt.ShiftModifier)) {
                        event.accepted = true;
                        composer.send();
                    } else if (event.matches(StandardKey.Paste)) {
                        // Files and pictures on the clipboard are attached; text pastes as usual.
                        event.accepted = composer.conversation.pasteFromClipboard();
                    }
                }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "attachFiles"
                text: qsTr("Attach")
                enabled: !composer.conversation.sending
                Accessible.name: qsTr("Attach files")
                ToolTip.text: qsTr("Attach files")
                ToolTip.visible: hovered
                onClicked: composer.conversation.chooseFiles()
            }
            ToolButton {
                id: emojiButton
                text: qsTr("Emoji")
                Accessible.name: qsTr("Insert emoji")
                ToolTip.text: qsTr("Insert emoji")
                ToolTip.visible: hovered
                onClicked: emojiPicker.open()
                EmojiPicker {
                    id: emojiPicker
                    y: -implicitHeight - 4
                    onPicked: (emoji) => {
                        box.insert(box.length, emoji);
                        box.forceActiveFocus();
                    }
                }
            }
            Label {
                objectName: "sendProgress"
                Layout.fillWidth: true
                text: composer.conversation.progressText
                color: Theme.textMuted
                elide: Text.ElideRight
            }
            Button {
                objectName: "sendButton"
                highlighted: true
                enabled: composer.canSend && !composer.conversation.sending
                         && (box.text.trim() !== "" || composer.conversation.files.count > 0)
                text: composer.conversation.sending ? qsTr("Sending…") : qsTr("Send")
                onClicked: composer.send()
            }
        }
    }

    DropArea {
        id: drop
        anchors.fill: parent
        keys: ["text/uri-list"]
        onEntered: (drag) => { drag.accepted = drag.hasUrls; }
        onDropped: (drop) => {
            if (drop.hasUrls) {
                composer.conversation.addDroppedFiles(drop.urls);
                drop.acceptProposedAction();
            }
        }
    }

    Rectangle {
        anchors.fill: parent
        visible: drop.containsDrag
        radius: 12
        color: Theme.surfaceRaised
        opacity: 0.92
        Label {
            anchors.centerIn: parent
            text: qsTr("Drop image or file to attach")
            color: Theme.accent
            font.weight: Font.DemiBold
        }
    }
}
