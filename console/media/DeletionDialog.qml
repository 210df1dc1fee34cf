import QtQuick
import KorvaneTeam.Ui
import KorvaneTeam.Media

// The confirmation of a media deletion, following the deletion's state: it opens with the counted
// figures, shows "Deleting…" while the server works, and stays open with the reason when it fails.
DestructiveConfirmDialog {
    id: dialog

    required property MediaDeletion deletion

    title: deletion.title
    facts: deletion.facts
    explanation: deletion.explanation
    confirmLabel: deletion.confirmLabel
    confirmValue: deletion.confirmValue

    onConfirmed: deletion.confirm()
    onRejected: deletion.cancel()

    Connections {
        target: dialog.deletion
        function onDialogChanged() {
            if (dialog.deletion.dialogOpen && !dialog.opened && !dialog.deletion.busy && dialog.deletion.dialogError === "")
                dialog.open();
            else if (!dialog.deletion.dialogOpen && dialog.opened)
                dialog.finish();
            else if (dialog.deletion.dialogError !== "" && dialog.busy)
                dialog.fail(dialog.deletion.dialogError);
        }
    }
}
