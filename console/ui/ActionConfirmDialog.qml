import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// Confirms one action: a subject line or question and what will happen. Start the action on
// confirmed(), then call finish() or fail(message). A click beside the idle dialog closes it.
ConfirmDialogBase {
    id: dialog

    property string subject: ""
    property string explanation: ""
    // "primary" or "danger".
    property string tone: "primary"

    danger: tone === "danger"
    closesOnOutsideClick: true

    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: dialog.subject !== ""
        text: dialog.subject
        color: Theme.text
        font.weight: Font.DemiBold
        wrapMode: Text.Wrap
    }

    Label {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: dialog.explanation !== ""
        text: dialog.explanation
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }
}
