import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One full-width banner: a tinted strip with a title, a message and an optional action.
Rectangle {
    id: banner

    property string tone: "info"
    property string title
    property string message
    property string actionText: ""
    property bool actionEnabled: true

    signal actionTriggered()

    implicitHeight: row.implicitHeight + 20
    color: Tone.tint(tone, Theme.dark ? 0.16 : 0.09)

    Rectangle {
        width: 4
        height: parent.height
        color: Tone.color(banner.tone)
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Tone.tint(banner.tone, 0.35)
    }

    RowLayout {
        id: row
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 20
        anchors.rightMargin: 16
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            spacing: 2
            Label {
                Layout.fillWidth: true
                text: banner.title
                textFormat: Text.PlainText
                color: Tone.color(banner.tone)
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
            }
            Label {
                Layout.fillWidth: true
                text: banner.message
                textFormat: Text.PlainText
                color: Theme.text
                wrapMode: Text.Wrap
            }
        }
        Button {
            visible: banner.actionText !== ""
            text: banner.actionText
            enabled: banner.actionEnabled
            onClicked: banner.actionTriggered()
        }
    }
}
