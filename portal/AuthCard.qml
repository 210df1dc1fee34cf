import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// The card every screen before the portal sits in: title, subtitle, then the screen's own content.
Rectangle {
    id: card

    property string title: ""
    property string subtitle: ""
    property string errorText: ""
    property string infoText: ""
    default property alias content: body.data

    color: Theme.background

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, panel.implicitHeight + 64)
        clip: true

        Pane {
            id: panel

            width: Math.min(440, parent.width - 48)
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (parent.height - implicitHeight) / 2)
            padding: 32
            background: Rectangle {
                radius: 16
                color: Theme.surface
                border.color: Theme.border
            }

            ColumnLayout {
                width: parent.width
                spacing: 12

                Label {
                    text: qsTr("KorvaneTeam")
                    color: Theme.accent
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: card.title
                    font.pixelSize: 26
                    font.weight: Font.DemiBold
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: card.subtitle
                    visible: text !== ""
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "authError"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.errorText
                    textFormat: Text.PlainText
                    color: Theme.danger
                    wrapMode: Text.Wrap
                }
                Label {
                    objectName: "authInfo"
                    Layout.fillWidth: true
                    visible: text !== ""
                    text: card.infoText
                    textFormat: Text.PlainText
                    color: Theme.success
                    wrapMode: Text.Wrap
                }
                ColumnLayout {
                    id: body
                    Layout.fillWidth: true
                    spacing: 10
                }
            }
        }
    }
}
