import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// Confirms a deletion with the facts it will act on. With `confirmValue` set the user types it
// before the confirm button enables. Start the deletion on confirmed(), then call finish() or
// fail(message).
ConfirmDialogBase {
    id: dialog

    // [{ label: "Screenshots", value: "1,204" }, …]; values show as given (format them first), a
    // missing value as "—".
    property var facts: []
    property string explanation: ""
    // The text to type to confirm; empty for none.
    property string confirmValue: ""
    readonly property string typedValue: typeField.text

    confirmLabel: qsTr("Delete")
    busyLabel: qsTr("Deleting…")
    danger: true
    failureFallback: qsTr("The deletion did not complete.")
    confirmationMet: confirmValue === "" || typeField.text.trim() === confirmValue
    initialFocusItem: confirmValue !== "" ? typeField : null

    onAboutToShow: typeField.clear()

    Repeater {
        model: dialog.facts

        delegate: RowLayout {
            id: fact

            required property var modelData

            Layout.fillWidth: true
            spacing: 12

            Label {
                textFormat: Text.PlainText
                Layout.preferredWidth: 140
                text: fact.modelData.label
                color: Theme.textMuted
                elide: Text.ElideRight
            }
            Label {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: fact.modelData.value === undefined || fact.modelData.value === null
                      ? Format.unknown : String(fact.modelData.value)
                color: Theme.text
                font.weight: Font.Medium
                wrapMode: Text.Wrap
            }
        }
    }

    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: dialog.explanation !== ""
        text: dialog.explanation
        color: Theme.text
        wrapMode: Text.Wrap
    }

    Label {
        objectName: "typePrompt"
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: dialog.confirmValue !== ""
        text: qsTr("Type %1 to confirm").arg(dialog.confirmValue)
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    TextField {
        id: typeField

        objectName: "typeField"
        Layout.fillWidth: true
        visible: dialog.confirmValue !== ""
        enabled: !dialog.busy
        placeholderText: dialog.confirmValue
        Accessible.name: qsTr("Type %1 to confirm").arg(dialog.confirmValue)
        onAccepted: dialog.confirm()
    }
}
