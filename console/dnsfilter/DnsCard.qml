import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// One section card: its label and blurb; activating it opens the section.
ItemDelegate {
    id: card

    property string title: ""
    property string blurb: ""
    signal activated()

    implicitHeight: 76
    Accessible.name: title
    onClicked: activated()
    Keys.onReturnPressed: activated()

    background: Rectangle {
        radius: 8
        color: card.hovered || card.visualFocus ? Theme.surfaceRaised : Theme.surface
        border.color: card.visualFocus ? Theme.accent : Theme.border
    }
    contentItem: ColumnLayout {
        spacing: 4
        Label {
            Layout.fillWidth: true
            text: card.title
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: card.blurb
            textFormat: Text.PlainText
            color: Theme.textMuted
            elide: Text.ElideRight
        }
    }
}
