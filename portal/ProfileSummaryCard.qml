import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Your profile" on Overview.
Card {
    id: card

    required property PortalViewModel portal
    signal editProfile()

    title: qsTr("Your profile")
    menuName: qsTr("Profile options")
    menuActions: [
        Action {
            text: qsTr("Edit profile")
            onTriggered: card.editProfile()
        }
    ]

    RowLayout {
        Layout.fillWidth: true
        spacing: 14
        Avatar {
            size: 56
            photo: card.portal.avatarUrl
            initials: card.portal.initials
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: card.portal.displayName
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 16
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                text: card.portal.jobTitle || qsTr("Employee")
                textFormat: Text.PlainText
                color: Theme.textMuted
                elide: Text.ElideRight
            }
            Label {
                Layout.fillWidth: true
                visible: card.portal.email !== ""
                text: card.portal.email
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
        Rectangle {
            radius: 10
            height: 22
            width: statusLabel.implicitWidth + 16
            color: card.portal.accountStatus === "Active" ? Theme.success : Theme.warning
            Label {
                id: statusLabel
                anchors.centerIn: parent
                text: card.portal.accountStatus === "Active" ? qsTr("Active") : card.portal.accountStatus
                color: "white"
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }
}
