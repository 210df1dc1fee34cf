import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui
import KorvaneTeam.Media

// "Save & Clear" for one workstation: saves its media into the archive folder, then removes from the
// server only what was saved.
Button {
    id: button

    required property MediaArchiveSync engine
    required property string vmId
    required property string employee

    // The list shows the outcome and reloads.
    signal finished(string notice, string tone)

    // "&&" shows one ampersand: a single one would mark a keyboard mnemonic.
    text: qsTr("Save && Clear")
    enabled: model.enabled
    ToolTip.visible: hovered && model.tooltip !== ""
    ToolTip.text: model.tooltip
    // A disabled button still explains itself on hover.
    hoverEnabled: true

    readonly property SaveAndClearModel model: actionModel

    SaveAndClearModel {
        id: actionModel
        engine: button.engine
        onSucceeded: (notice, tone) => {
            dialog.finish();
            button.finished(notice, tone);
        }
        onFailed: message => dialog.fail(message)
    }

    onClicked: {
        const confirmation = actionModel.confirmation(button.employee);
        dialog.title = confirmation.title;
        dialog.facts = confirmation.facts;
        dialog.explanation = confirmation.explanation;
        dialog.confirmLabel = confirmation.confirmLabel;
        dialog.open();
    }

    DestructiveConfirmDialog {
        id: dialog
        objectName: "saveAndClearDialog"
        busyLabel: qsTr("Saving…")
        onConfirmed: actionModel.run(button.vmId)
    }
}
