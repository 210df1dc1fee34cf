import QtQuick
import KorvaneTeam.Net
import KorvaneTeam.Workstations

// Opens a fresh add-workstation dialog; when it reports success, reloads the store and closes the
// dialog two seconds later. Used by every place that offers "Add VM" (the Virtual Machines section,
// the identity-warning card with the other computer's address, the Employees section).
Item {
    id: opener

    // The dialog centres itself over this item.
    anchors.fill: parent

    required property ApiClient api
    required property WorkstationStore store
    // The dialog on show, or null.
    property var dialog: null
    // How long the success screen stays before the dialog closes itself.
    property int closeDelayMs: 2000

    function open(presetAddress: string) {
        if (dialog)
            return;
        const component = Qt.createComponent("qrc:/KorvaneTeam/Workstations/AddWorkstationDialog.qml");
        const made = component.createObject(opener, { parent: opener, api: opener.api, presetAddress: presetAddress || "" });
        if (!made) {
            console.warn("add-workstation dialog:", component.errorString());
            return;
        }
        made.registered.connect(() => {
            opener.store.reload();
            closeTimer.restart();
        });
        made.closed.connect(() => {
            if (closeTimer)
                closeTimer.stop();
            if (opener.dialog === made)
                opener.dialog = null;
            made.destroy();
        });
        dialog = made;
        made.open();
    }

    Timer {
        id: closeTimer
        interval: opener.closeDelayMs
        onTriggered: {
            if (opener.dialog)
                opener.dialog.close();
        }
    }
}
