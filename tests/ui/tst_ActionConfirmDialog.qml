import QtQuick
import QtQuick.Controls.Material
import QtTest
import KorvaneTeam.Ui

TestCase {
    id: testCase

    name: "ActionConfirmDialog"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: dialogComponent

        ActionConfirmDialog {
            title: "Restart agent"
            subject: "Restart the agent on WS-07?"
            explanation: "The employee's session is not interrupted."
            confirmLabel: "Restart"
            busyLabel: "Restarting…"
        }
    }

    SignalSpy {
        id: confirmedSpy

        signalName: "confirmed"
    }

    function openDialog(properties) {
        const dialog = createTemporaryObject(dialogComponent, testCase, properties || {});
        confirmedSpy.clear();
        confirmedSpy.target = dialog;
        dialog.open();
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function part(dialog, objectName) {
        return findChild(dialog.contentItem, objectName) || findChild(dialog.footer, objectName);
    }

    function test_tone_data() {
        return [
            { tag: "primary", tone: "primary", danger: false },
            { tag: "danger", tone: "danger", danger: true },
        ];
    }

    function test_tone(data) {
        const dialog = openDialog({ tone: data.tone });
        const confirm = part(dialog, "confirmButton");
        compare(confirm.text, "Restart");
        verify(Qt.colorEqual(confirm.Material.accent, data.danger ? Theme.danger : Theme.accent));
        // The safe choice has the focus when the action is dangerous.
        tryVerify(() => (data.danger ? part(dialog, "cancelButton") : confirm).activeFocus);
    }

    function test_followsTheTheme() {
        const dialog = openDialog();
        compare(dialog.Material.theme, Material.Light);
        Theme.setDark(true);
        compare(dialog.Material.theme, Material.Dark);
        verify(Qt.colorEqual(dialog.Material.background, Theme.surface));
        Theme.setDark(false);
        compare(dialog.Material.theme, Material.Light);
    }

    function test_busyBlocksClosing() {
        const dialog = openDialog();
        const confirm = part(dialog, "confirmButton");
        mouseClick(confirm);
        compare(confirmedSpy.count, 1);
        verify(dialog.busy);
        compare(confirm.text, "Restarting…");
        verify(!part(dialog, "cancelButton").enabled);

        mouseClick(testCase, 5, 5);
        keyClick(Qt.Key_Escape);
        wait(100);
        verify(dialog.opened);

        dialog.finish();
        tryCompare(dialog, "visible", false);
    }

    function test_failureStaysOpen_data() {
        return [
            { tag: "server message", message: "The agent is offline.", shown: "The agent is offline." },
            { tag: "no message", message: "", shown: "Action failed." },
        ];
    }

    function test_failureStaysOpen(data) {
        const dialog = openDialog();
        mouseClick(part(dialog, "confirmButton"));
        dialog.fail(data.message);
        wait(50);
        verify(dialog.opened);
        verify(!dialog.busy);
        const failure = part(dialog, "failureLabel");
        verify(failure.visible);
        compare(failure.text, data.shown);
        compare(part(dialog, "confirmButton").text, "Restart");
    }

    function test_idleOutsideClickCloses() {
        const dialog = openDialog();
        mouseClick(testCase, 5, 5);
        tryCompare(dialog, "visible", false);
        compare(confirmedSpy.count, 0);
    }

    function test_aFailedDialogClosesOnOutsideClick() {
        const dialog = openDialog();
        dialog.confirm();
        dialog.fail("The agent is offline.");
        mouseClick(testCase, 5, 5);
        tryCompare(dialog, "visible", false);
    }

    function test_confirmWithTheKeyboard() {
        const dialog = openDialog();
        tryVerify(() => part(dialog, "confirmButton").activeFocus);
        keyClick(Qt.Key_Return);
        compare(confirmedSpy.count, 1);
    }
}
