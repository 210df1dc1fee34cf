import QtQuick
import QtTest
import KorvaneTeam.Ui

TestCase {
    id: testCase

    name: "PageNavigator"
    width: 900
    height: 200
    visible: true
    when: windowShown

    Component {
        id: navigatorComponent

        PageNavigator { width: 880 }
    }

    SignalSpy {
        id: requestSpy

        signalName: "pageRequested"
    }

    function createNavigator(properties) {
        const navigator = createTemporaryObject(navigatorComponent, testCase, properties);
        requestSpy.clear();
        requestSpy.target = navigator;
        return navigator;
    }

    // The page buttons in the order they stand, as "1 … 24 25 26 … 50".
    function buttonTexts(navigator) {
        const row = findChild(navigator, "nextButton").parent;
        const texts = [];
        for (let i = 0; i < row.children.length; ++i) {
            const child = row.children[i];
            if (child.objectName.startsWith("page"))
                texts.push(child.text);
        }
        return texts.join(" ");
    }

    function test_hiddenWhenOnePageHoldsEverything_data() {
        return [
            { tag: "nothing", total: 0, visible: false },
            { tag: "fewer than a page", total: 20, visible: false },
            { tag: "exactly a page", total: 25, visible: false },
            { tag: "one more", total: 26, visible: true },
        ];
    }

    function test_hiddenWhenOnePageHoldsEverything(data) {
        const navigator = createNavigator({ total: data.total, pageSize: 25 });
        compare(navigator.visible, data.visible);
    }

    function test_buttonsAndSummary_data() {
        return [
            { tag: "3 pages", page: 2, total: 60, buttons: "1 2 3",
              summary: "21–40 of 60 screenshots · page 2 of 3" },
            { tag: "50 pages, start", page: 1, total: 1000, buttons: "1 2 3 4 … 50",
              summary: "1–20 of 1,000 screenshots · page 1 of 50" },
            { tag: "50 pages, middle", page: 25, total: 1000, buttons: "1 … 24 25 26 … 50",
              summary: "481–500 of 1,000 screenshots · page 25 of 50" },
            { tag: "50 pages, end", page: 50, total: 990, buttons: "1 … 47 48 49 50",
              summary: "981–990 of 990 screenshots · page 50 of 50" },
        ];
    }

    function test_buttonsAndSummary(data) {
        const navigator = createNavigator({ page: data.page, pageSize: 20, total: data.total,
                                            noun: "screenshots" });
        verify(navigator.visible);
        compare(buttonTexts(navigator), data.buttons);
        compare(findChild(navigator, "summaryLabel").text, data.summary);
        const current = findChild(navigator, "pageButton" + data.page);
        verify(current.highlighted);
        compare(findChild(navigator, "previousButton").text, "Previous");
        compare(findChild(navigator, "nextButton").text, "Next");
    }

    function test_gapsAreNotButtons() {
        const navigator = createNavigator({ page: 25, pageSize: 20, total: 1000 });
        const gap = findChild(navigator, "pageGap");
        verify(!gap.enabled);
        mouseClick(gap);
        compare(requestSpy.count, 0);
    }

    function test_requestsPagesWithoutChangingItself() {
        const navigator = createNavigator({ page: 25, pageSize: 20, total: 1000 });
        mouseClick(findChild(navigator, "pageButton26"));
        mouseClick(findChild(navigator, "nextButton"));
        mouseClick(findChild(navigator, "previousButton"));
        mouseClick(findChild(navigator, "pageButton50"));
        compare(requestSpy.count, 4);
        compare(requestSpy.signalArguments.map(args => args[0]), [26, 26, 24, 50]);
        compare(navigator.page, 25);
        mouseClick(findChild(navigator, "pageButton25"));
        compare(requestSpy.count, 4);
    }

    function test_followsThePageItIsGiven() {
        const navigator = createNavigator({ page: 1, pageSize: 20, total: 1000 });
        navigator.page = 48;
        compare(buttonTexts(navigator), "1 … 47 48 49 50");
        navigator.total = 100;
        compare(navigator.currentPage, 5);
        compare(buttonTexts(navigator), "1 2 3 4 5");
        navigator.total = 10;
        verify(!navigator.visible);
    }

    function test_endsDisableTheirStep() {
        const navigator = createNavigator({ page: 1, pageSize: 20, total: 100 });
        verify(!findChild(navigator, "previousButton").enabled);
        verify(findChild(navigator, "nextButton").enabled);
        navigator.page = 5;
        verify(findChild(navigator, "previousButton").enabled);
        verify(!findChild(navigator, "nextButton").enabled);
    }

    function test_keyboard() {
        const navigator = createNavigator({ page: 3, pageSize: 20, total: 200 });
        findChild(navigator, "pageButton3").forceActiveFocus();
        keyClick(Qt.Key_Right);
        keyClick(Qt.Key_Left);
        findChild(navigator, "pageButton10").forceActiveFocus();
        keyClick(Qt.Key_Space);
        compare(requestSpy.signalArguments.map(args => args[0]), [4, 2, 10]);
    }
}
