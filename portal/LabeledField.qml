import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// A label over a text field, with an optional hint under it.
ColumnLayout {
    id: field

    property string label: ""
    property string placeholder: ""
    property string hint: ""
    property bool password: false
    property bool readOnly: false
    property alias text: input.text
    property alias input: input

    signal accepted()
    signal edited()

    Layout.fillWidth: true
    spacing: 4

    Label {
        text: field.label
        color: Theme.text
        font.weight: Font.Medium
    }
    TextField {
        id: input
        Layout.fillWidth: true
        placeholderText: field.placeholder
        echoMode: field.password ? TextInput.Password : TextInput.Normal
        readOnly: field.readOnly
        Accessible.name: field.label
        onAccepted: field.accepted()
        onTextEdited: field.edited()
    }
    Label {
        Layout.fillWidth: true
        visible: field.hint !== ""
        text: field.hint
        color: Theme.textMuted
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
