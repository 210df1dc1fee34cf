import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The employee's conversation with the administrators.
PortalSection {
    id: section

    focusTargets: ({ message: conversationView.composer.textArea })

    EmployeeChannel {
        id: channel
        session: section.session
        Component.onCompleted: AttachmentImages.use(channel)
    }

    Conversation {
        id: conversation
        objectName: "employeeConversation"
        channel: channel
        context: section.context
        pollIntervalMs: 8000
    }

    Card {
        title: qsTr("Support team")
        menuName: qsTr("Conversation options")
        menuActions: [
            Action {
                text: qsTr("Refresh")
                onTriggered: conversation.refresh()
            }
        ]

        Label {
            Layout.fillWidth: true
            text: qsTr("Chat with your administrators · share files & emoji · no microphone")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        ConversationView {
            id: conversationView
            Layout.fillWidth: true
            Layout.preferredHeight: Math.max(420, section.flick.height - 260)
            conversation: conversation

            emptyLines: [
                qsTr("No messages yet"),
                qsTr("Start the conversation and an administrator will reply here."),
                qsTr("Need help? Our team is here for you."),
                qsTr("Share a message, attach files or drop an emoji.")
            ]
        }
    }
}
