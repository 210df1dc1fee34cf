pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Portal

// The administrators' "Messages": every employee account with its conversation, replies and, for
// holders of DeleteMessages, deletions.
Rectangle {
    id: section

    required property ApiClient api
    required property WindowContext context
    required property CapabilitySet capabilities
    readonly property bool canDelete: capabilities.has("DeleteMessages")

    color: Theme.background

    SupportInbox {
        id: inbox
        objectName: "supportInbox"
        api: section.api
        active: !deleteMessageDialog.opened && !deleteConversationDialog.opened
        Component.onCompleted: AttachmentImages.use(inbox.channel)
    }

    Conversation {
        id: conversation
        objectName: "adminConversation"
        channel: inbox.channel
        context: section.context
        pollIntervalMs: 5000
        active: inbox.active
        onDeleteFinished: (ok, text) => {
            const dialog = deleteMessageDialog.opened ? deleteMessageDialog : deleteConversationDialog;
            if (!ok) {
                dialog.fail(text);
                return;
            }
            dialog.finish();
            notice.show(text, "success");
            inbox.reload();
        }
        onSendFinished: inbox.reload()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: qsTr("Messages")
            color: Theme.text
            font.pixelSize: 24
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "forbiddenText"
            visible: inbox.forbidden
            text: qsTr("Employee messages are visible to super administrators only.")
            color: Theme.textMuted
        }

        NoticeLine {
            id: notice
            Layout.fillWidth: true
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !inbox.forbidden
            spacing: 16

            // Conversations.
            ColumnLayout {
                Layout.preferredWidth: 300
                Layout.maximumWidth: 300
                Layout.fillWidth: false
                Layout.fillHeight: true
                spacing: 8
                TextField {
                    Layout.fillWidth: true
                    placeholderText: qsTr("Search employees…")
                    Accessible.name: qsTr("Search employees")
                    onTextChanged: inbox.searchText = text
                }
                Label {
                    visible: !inbox.loaded && inbox.errorText === ""
                    text: qsTr("Loading…")
                    color: Theme.textMuted
                }
                Label {
                    Layout.fillWidth: true
                    visible: inbox.loaded && inbox.conversations.totalCount === 0
                    text: qsTr("No employee accounts yet. Create one on the Employees page to message them here.")
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    visible: inbox.loaded && inbox.conversations.totalCount > 0 && inbox.conversations.count === 0
                    text: qsTr("No employee matches \"%1\".").arg(inbox.searchText.trim())
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }
                ListView {
                    objectName: "conversationList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    clip: true
                    model: inbox.conversations
                    ScrollBar.vertical: ScrollBar {}
                    delegate: ItemDelegate {
                        id: entry
                        required property string employeeId
                        required property string employeeName
                        required property int unread
                        required property string preview
                        width: ListView.view.width
                        highlighted: inbox.currentId === employeeId
                        onClicked: inbox.open(employeeId)
                        contentItem: ColumnLayout {
                            spacing: 2
                            RowLayout {
                                Layout.fillWidth: true
                                Label {
                                    Layout.fillWidth: true
                                    text: entry.employeeName !== "" ? entry.employeeName : qsTr("Employee")
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                    font.weight: Font.DemiBold
                                    elide: Text.ElideRight
                                }
                                Rectangle {
                                    visible: entry.unread > 0
                                    radius: 9
                                    height: 18
                                    width: Math.max(18, 10 + 7 * String(entry.unread).length)
                                    color: Theme.danger
                                    Label {
                                        anchors.centerIn: parent
                                        text: entry.unread
                                        color: "white"
                                        font.pixelSize: 11
                                    }
                                }
                            }
                            Label {
                                Layout.fillWidth: true
                                text: entry.preview
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pixelSize: 12
                                elide: Text.ElideRight
                                maximumLineCount: 1
                            }
                        }
                    }
                }
            }

            // The open conversation.
            Pane {
                Layout.fillWidth: true
                Layout.fillHeight: true
                padding: 16
                background: Rectangle {
                    radius: 14
                    color: Theme.surface
                    border.color: Theme.border
                }

                Label {
                    anchors.centerIn: parent
                    visible: inbox.currentId === ""
                    text: qsTr("Select a conversation.")
                    color: Theme.textMuted
                }

                ColumnLayout {
                    anchors.fill: parent
                    visible: inbox.currentId !== ""
                    spacing: 8

                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 0
                            Label {
                                objectName: "conversationName"
                                text: inbox.currentName !== "" ? inbox.currentName : qsTr("Conversation")
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: 17
                                font.weight: Font.DemiBold
                            }
                            Label {
                                text: inbox.currentEmail
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                            }
                        }
                        ToolButton {
                            id: optionsButton
                            visible: section.canDelete
                            text: "⋯"
                            Accessible.name: qsTr("Conversation options")
                            onClicked: optionsMenu.popup(optionsButton, 0, optionsButton.height)
                            Menu {
                                id: optionsMenu
                                MenuItem {
                                    objectName: "deleteConversationItem"
                                    text: qsTr("Delete conversation")
                                    enabled: conversation.messages.deletableCount > 0
                                    onTriggered: deleteConversationDialog.open()
                                }
                            }
                        }
                    }

                    ConversationView {
                        id: conversationView
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        conversation: conversation
                        employeeName: inbox.currentName
                        canDelete: section.canDelete
                        composer.placeholder: qsTr("Type a reply…  (Enter to send, Shift+Enter for a new line, or paste an image)")
                        composer.canSend: inbox.currentId !== ""
                        onDeleteRequested: (messageId) => {
                            deleteMessageDialog.messageId = messageId;
                            deleteMessageDialog.open();
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        visible: inbox.errorText !== ""
                        text: inbox.errorText
                        textFormat: Text.PlainText
                        color: Theme.danger
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }

    DestructiveConfirmDialog {
        id: deleteMessageDialog
        objectName: "deleteMessageDialog"

        property string messageId: ""
        readonly property var message: {
            const messages = conversation.messages;
            for (let i = 0; i < messages.count; ++i) {
                const m = messages.get(i);
                if (m.messageId === messageId)
                    return m;
            }
            return null;
        }
        readonly property bool withFile: message !== null && message.hasAttachment

        title: qsTr("Delete message")
        confirmLabel: qsTr("Delete message")
        facts: {
            const list = [
                { label: qsTr("Conversation"), value: inbox.currentName !== "" ? inbox.currentName : qsTr("Employee") },
                { label: qsTr("Sent by"), value: message === null ? "" : message.sender === "Administrator"
                      ? qsTr("Administrator") : (inbox.currentName !== "" ? inbox.currentName : qsTr("Employee")) },
                { label: qsTr("Sent"), value: message === null ? "" : Format.dateTime(message.createdUtc) }
            ];
            if (withFile)
                list.push({ label: qsTr("Attachment"), value: qsTr("Also deleted") });
            return list;
        }
        explanation: withFile
            ? qsTr("The message text and its attachment are permanently removed from this conversation for you and for the employee. A “Message deleted by administrator” note stays in its place, and the deletion is recorded in the audit log.")
            : qsTr("The message text is permanently removed from this conversation for you and for the employee. A “Message deleted by administrator” note stays in its place, and the deletion is recorded in the audit log.")
        onConfirmed: conversation.deleteMessage(messageId)
    }

    DestructiveConfirmDialog {
        id: deleteConversationDialog
        objectName: "deleteConversationDialog"

        title: qsTr("Delete conversation")
        confirmLabel: qsTr("Delete conversation")
        confirmValue: inbox.currentName.trim() !== "" ? inbox.currentName.trim() : "DELETE"
        facts: [
            { label: qsTr("Employee"), value: inbox.currentName !== "" ? inbox.currentName : qsTr("Employee") },
            { label: qsTr("Email"), value: inbox.currentEmail !== "" ? inbox.currentEmail : Format.unknown },
            { label: qsTr("Messages"), value: Format.count(conversation.messages.deletableCount) },
            { label: qsTr("Attachments"), value: Format.count(conversation.messages.attachmentCount) }
        ]
        explanation: qsTr("Every message and attachment in this conversation is permanently deleted for you and for the employee — their portal shows the same result. One “Conversation deleted by administrator” marker remains, and the deletion is recorded in the audit log. This cannot be undone.")
        onConfirmed: conversation.deleteConversation()
    }
}
