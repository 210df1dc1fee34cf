import QtQuick
import QtTest
import KorvaneTeam.Ui

TestCase {
    id: testCase

    name: "DestructiveConfirmDialog"
    width: 800
    height: 600
    visible: true
    when: windowShown

    Component {
        id: dialogComponent

        DestructiveConfirmDialog {
            title: "Delete screenshots"
            facts: [
                { label: "Screenshots", value: "1,204" },
                { label: "Employee", value: "Dana Lee" },
                { label: "Application", value: undefined },
            ]
            explanation: "They are removed from the server for good."
            confirmLabel: "Delete 1,204 screenshots"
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

    function hasText(item, text) {
        if (item.text === text)
            return true;
        for (let i = 0; i < item.children.length; ++i) {
            if (hasText(item.children[i], text))
                return true;
        }
        return false;
    }

    function test_showsFactsAndExplanation() {
        const dialog = openDialog();
        for (const text of ["Screenshots", "1,204", "Employee", "Dana Lee", "Application", "—",
                            "They are removed from the server for good."])
            verify(hasText(dialog.contentItem, text), text);
        compare(part(dialog, "cancelButton").text, "Cancel");
        compare(part(dialog, "confirmButton").text, "Delete 1,204 screenshots");
    }

    function test_withoutTypedConfirmationTheButtonIsReady() {
        const dialog = openDialog();
        verify(!part(dialog, "typeField").visible);
        verify(!part(dialog, "typePrompt").visible);
        const confirm = part(dialog, "confirmButton");
        verify(confirm.enabled);
        mouseClick(confirm);
        compare(confirmedSpy.count, 1);
    }

    function test_typedConfirmation_data() {
        return [
            { tag: "nothing typed", typed: "", enabled: false },
            { tag: "partial", typed: "WS-0", enabled: false },
            { tag: "other case", typed: "ws-07", enabled: false },
            { tag: "longer", typed: "WS-077", enabled: false },
            { tag: "exact", typed: "WS-07", enabled: true },
            { tag: "surrounding spaces", typed: "  WS-07 ", enabled: true },
        ];
    }

    function test_typedConfirmation(data) {
        const dialog = openDialog({ confirmValue: "WS-07" });
        compare(part(dialog, "typePrompt").text, "Type WS-07 to confirm");
        const field = part(dialog, "typeField");
        field.text = data.typed;
        compare(part(dialog, "confirmButton").enabled, data.enabled);
        field.accepted();
        compare(confirmedSpy.count, data.enabled ? 1 : 0);
    }

    function test_typeAndConfirmWithTheKeyboard() {
        const dialog = openDialog({ confirmValue: "WS-07" });
        const field = part(dialog, "typeField");
        tryVerify(() => field.activeFocus);
        for (const key of "WS-07")
            keyClick(key);
        compare(field.text, "WS-07");
        keyClick(Qt.Key_Return);
        compare(confirmedSpy.count, 1);
        verify(dialog.busy);
    }

    function test_busyBlocksClosing() {
        const dialog = openDialog();
        const confirm = part(dialog, "confirmButton");
        mouseClick(confirm);
        verify(dialog.busy);
        compare(confirm.text, "Deleting…");
        verify(!confirm.enabled);
        verify(!part(dialog, "cancelButton").enabled);

        keyClick(Qt.Key_Escape);
        mouseClick(testCase, 5, 5);
        wait(100);
        verify(dialog.opened);
        mouseClick(confirm);
        compare(confirmedSpy.count, 1);

        dialog.finish();
        tryCompare(dialog, "visible", false);
        verify(!dialog.busy);
    }

    function test_typedValueIsLockedWhileBusy() {
        const dialog = openDialog({ confirmValue: "WS-07" });
        part(dialog, "typeField").text = "WS-07";
        dialog.confirm();
        verify(!part(dialog, "typeField").enabled);
    }

    function test_failureStaysOpenWithItsMessage_data() {
        return [
            { tag: "server message", message: "Deletion is locked by a retention hold.",
              shown: "Deletion is locked by a retention hold." },
            { tag: "empty message", message: "", shown: "The deletion did not complete." },
            { tag: "blank message", message: "  ", shown: "The deletion did not complete." },
            { tag: "no message", message: undefined, shown: "The deletion did not complete." },
        ];
    }

    function test_failureStaysOpenWithItsMessage(data) {
        const dialog = openDialog();
        const failure = part(dialog, "failureLabel");
        verify(!failure.visible);
        mouseClick(part(dialog, "confirmButton"));
        dialog.fail(data.message);
        wait(50);
        verify(dialog.opened);
        verify(!dialog.busy);
        verify(failure.visible);
        compare(failure.text, data.shown);
        compare(dialog.failureMessage, data.shown);
        const confirm = part(dialog, "confirmButton");
        compare(confirm.text, "Delete 1,204 screenshots");
        verify(confirm.enabled);

        // Trying again clears the old failure.
        mouseClick(confirm);
        verify(!failure.visible);
        compare(confirmedSpy.count, 2);
    }

    function test_idleEscapeCancels() {
        const dialog = openDialog();
        keyClick(Qt.Key_Escape);
        tryCompare(dialog, "visible", false);
        compare(confirmedSpy.count, 0);
    }

    function test_escapeCancelsFromTheTypeField() {
        const dialog = openDialog({ confirmValue: "WS-07" });
        tryVerify(() => part(dialog, "typeField").activeFocus);
        keyClick(Qt.Key_Escape);
        tryCompare(dialog, "visible", false);
    }

    function test_callerCanHoldTheConfirmation() {
        const dialog = openDialog({ confirmValue: "WS-07", confirmEnabled: false });
        part(dialog, "typeField").text = "WS-07";
        verify(!part(dialog, "confirmButton").enabled);
        dialog.confirmEnabled = true;
        verify(part(dialog, "confirmButton").enabled);
    }

    function test_idleOutsideClickKeepsItOpen() {
        const dialog = openDialog();
        mouseClick(testCase, 5, 5);
        wait(100);
        verify(dialog.opened);
    }

    function test_cancelButtonCloses() {
        const dialog = openDialog();
        mouseClick(part(dialog, "cancelButton"));
        tryCompare(dialog, "visible", false);
        compare(confirmedSpy.count, 0);
    }

    function test_reopeningStartsClean() {
        const dialog = openDialog({ confirmValue: "WS-07" });
        part(dialog, "typeField").text = "WS-07";
        dialog.confirm();
        dialog.fail("Nope.");
        dialog.close();
        tryCompare(dialog, "visible", false);
        dialog.open();
        tryCompare(dialog, "opened", true);
        compare(part(dialog, "typeField").text, "");
        verify(!part(dialog, "failureLabel").visible);
        verify(!part(dialog, "confirmButton").enabled);
    }
}
