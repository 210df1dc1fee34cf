import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// An honest page for a part of the program that is not built yet. Buttons placed inside it show
// beneath the explanation.
Rectangle {
    id: page

    required property string heading
    required property string explanation
    default property alias actions: actionRow.data

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: page.heading
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Label {
            Layout.fillWidth: true
            text: page.explanation
            font.pixelSize: 15
            color: Theme.textMuted
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Row {
            id: actionRow
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
        }
    }
}
