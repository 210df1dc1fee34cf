import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// One block of the workstation panel: a small capitalised heading over its content.
ColumnLayout {
    id: block

    property string title: ""
    default property alias content: body.data

    spacing: 8

    Label {
        Layout.fillWidth: true
        visible: block.title !== ""
        text: block.title
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        Accessible.role: Accessible.Heading
    }
    ColumnLayout {
        id: body

        Layout.fillWidth: true
        spacing: 6
    }
}
