import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// A titled card around a chart or a list.
Rectangle {
    id: card

    property string title
    property string subtitle
    default property alias content: body.data

    implicitHeight: layout.implicitHeight + 32
    radius: 10
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: layout
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            visible: card.title !== ""
            text: card.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Label {
            visible: card.subtitle !== ""
            Layout.fillWidth: true
            text: card.subtitle
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
            wrapMode: Text.Wrap
        }
        ColumnLayout {
            id: body
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
        }
    }
}
