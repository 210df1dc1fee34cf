import QtQuick
import QtQuick.Controls
import QtTest
import KorvaneTeam.Ui

TestCase {
    id: testCase

    name: "SelectionBar"
    width: 800
    height: 200
    visible: true
    when: windowShown

    Component {
        id: barComponent

        SelectionBar { width: 700 }
    }

    Component {
        id: customBarComponent

        SelectionBar {
            width: 700

            Button {
                objectName: "downloadButton"
                text: "Download"
            }
        }
    }

    SignalSpy {
        id: clearSpy

        signalName: "clearRequested"
    }

    SignalSpy {
        id: deleteSpy

        signalName: "deleteRequested"
    }

    function createBar(component, properties) {
        const bar = createTemporaryObject(component, testCase, properties);
        clearSpy.clear();
        clearSpy.target = bar;
        deleteSpy.clear();
        deleteSpy.target = bar;
        return bar;
    }

    function test_hiddenWithoutSelection() {
        const bar = createBar(barComponent, { count: 0 });
        verify(!bar.visible);
        bar.count = 2;
        verify(bar.visible);
    }

    function test_summary_data() {
        return [
            { tag: "plain", count: 3, noun: "screenshots", showTotalSize: false, totalBytes: 0,
              text: "3 screenshots selected" },
            { tag: "with size", count: 3, noun: "recordings", showTotalSize: true, totalBytes: 1536,
              text: "3 recordings selected · 1.5 KB" },
            { tag: "grouped count", count: 1234, noun: "screenshots", showTotalSize: true,
              totalBytes: 10752, text: "1,234 screenshots selected · 11 KB" },
            { tag: "empty size", count: 1, noun: "recordings", showTotalSize: true, totalBytes: 0,
              text: "1 recordings selected · 0 B" },
        ];
    }

    function test_summary(data) {
        const bar = createBar(barComponent, {
            count: data.count, noun: data.noun, showTotalSize: data.showTotalSize, totalBytes: data.totalBytes
        });
        compare(findChild(bar, "summaryLabel").text, data.text);
    }

    function test_clearAndDeleteByDefault() {
        const bar = createBar(barComponent, { count: 2, noun: "screenshots" });
        const deleteButton = findChild(bar, "deleteButton");
        verify(deleteButton.visible);
        compare(deleteButton.text, "Delete selected");
        mouseClick(deleteButton);
        compare(deleteSpy.count, 1);
        const clearButton = findChild(bar, "clearButton");
        compare(clearButton.text, "Clear");
        mouseClick(clearButton);
        compare(clearSpy.count, 1);
    }

    function test_ownActionsReplaceDelete() {
        const bar = createBar(customBarComponent, { count: 2 });
        verify(!findChild(bar, "deleteButton").visible);
        const download = findChild(bar, "downloadButton");
        verify(download.visible);
        verify(download.width > 0);
        verify(findChild(bar, "clearButton").visible);
    }
}
