import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// A titled card of the Settings section.
Rectangle {
    id: card

    property string title: ""
    property string subtitle: ""
    default property alias content: body.data

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: Theme.surfaceRaised
    border.color: Theme.border

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12
        Label {
            text: card.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Label {
            visible: card.subtitle !== ""
            Layout.fillWidth: true
            text: card.subtitle
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            spacing: 12
        }
    }
}
