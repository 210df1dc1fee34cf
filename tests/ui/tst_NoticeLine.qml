import QtQuick
import QtTest
import KorvaneTeam.Ui

TestCase {
    id: testCase

    name: "NoticeLine"
    width: 640
    height: 200
    visible: true
    when: windowShown

    Component {
        id: noticeComponent

        NoticeLine { width: 480 }
    }

    SignalSpy {
        id: dismissedSpy

        signalName: "dismissed"
    }

    function createNotice(properties) {
        const notice = createTemporaryObject(noticeComponent, testCase, properties || {});
        dismissedSpy.clear();
        dismissedSpy.target = notice;
        return notice;
    }

    function test_hiddenUntilShown() {
        const notice = createNotice();
        verify(!notice.visible);
        compare(notice.implicitHeight, 0);
        notice.show("Policy saved.", "success");
        verify(notice.visible);
        verify(notice.implicitHeight > 0);
        compare(findChild(notice, "noticeText").text, "Policy saved.");
    }

    function test_passingNoticesVanish_data() {
        return [
            { tag: "success", tone: "success", shownTone: "success" },
            { tag: "information", tone: "information", shownTone: "information" },
            { tag: "unknown tone reads as information", tone: "warning", shownTone: "information" },
        ];
    }

    function test_passingNoticesVanish(data) {
        const notice = createNotice({ autoDismissInterval: 200 });
        notice.show("Archive folder set.", data.tone);
        compare(notice.tone, data.shownTone);
        verify(notice.shown);
        tryCompare(notice, "shown", false, 3000);
        verify(!notice.visible);
        compare(dismissedSpy.count, 0);
    }

    function test_passingNoticesStaySixSeconds() {
        const notice = createNotice();
        compare(notice.autoDismissInterval, 6000);
        notice.show("Settings saved.", "success");
        // A timer never fires early, so this holds however busy the machine is.
        wait(5500);
        verify(notice.shown);
        tryCompare(notice, "shown", false, 3000);
    }

    function test_errorsStayUntilDismissed() {
        const notice = createNotice({ autoDismissInterval: 100 });
        notice.show("The server could not be reached.", "error");
        wait(600);
        verify(notice.shown);
        compare(notice.tone, "error");
        mouseClick(findChild(notice, "dismissButton"));
        verify(!notice.shown);
        compare(dismissedSpy.count, 1);
    }

    function test_anErrorReplacingASuccessStays() {
        const notice = createNotice({ autoDismissInterval: 200 });
        notice.show("Saved.", "success");
        notice.show("Save failed.", "error");
        wait(600);
        verify(notice.shown);
        compare(notice.text, "Save failed.");
    }

    function test_aSuccessReplacingAnErrorVanishes() {
        const notice = createNotice({ autoDismissInterval: 200 });
        notice.show("Save failed.", "error");
        notice.show("Saved.", "success");
        tryCompare(notice, "shown", false, 3000);
    }

    function test_aReplacingNoticeGetsItsFullTime() {
        const notice = createNotice({ autoDismissInterval: 2000 });
        notice.show("First.", "information");
        wait(1500);
        notice.show("Second.", "information");
        wait(1000);
        verify(notice.shown);
        compare(notice.text, "Second.");
        tryCompare(notice, "shown", false, 3000);
    }

    function test_dismissWithTheKeyboard() {
        const notice = createNotice();
        notice.show("Could not load.", "error");
        const button = findChild(notice, "dismissButton");
        button.forceActiveFocus();
        keyClick(Qt.Key_Space);
        verify(!notice.shown);
        compare(dismissedSpy.count, 1);
    }

    function test_clearAndEmptyText() {
        const notice = createNotice();
        notice.show("Could not load.", "error");
        notice.clear();
        verify(!notice.shown);
        compare(dismissedSpy.count, 0);
        notice.show("", "error");
        verify(!notice.visible);
    }
}
