import QtQuick
import QtTest
import KorvaneTeam.Ui

// The chart components: bars scaled to the largest value or a given maximum, value texts, clamping,
// theme colours, and accessible names that state the figures.
TestCase {
    id: testCase

    name: "Charts"
    width: 600
    height: 400
    visible: true
    when: windowShown

    Component {
        id: horizontalComponent
        HorizontalBarChart { width: 500; labelWidth: 100; valueWidth: 100 }
    }
    Component {
        id: verticalComponent
        VerticalBarChart { width: 300; height: 200 }
    }
    Component {
        id: ringComponent
        DonutRing { width: 120; height: 120 }
    }
    Component {
        id: stripComponent
        MiniBarStrip { width: 100; height: 30 }
    }

    readonly property var split: [
        { label: "Productive", value: 3600, valueText: "1h 0m · 50%", tone: "success" },
        { label: "Neutral", value: 1800, valueText: "30m · 25%", tone: "info" },
        { label: "Uncategorised", value: 0, valueText: "0m · 0%", tone: "neutral" }
    ]

    function fill(repeater, index) {
        return findChild(repeater.itemAt(index), "barFill");
    }

    function cleanup() {
        Theme.setDark(false);
    }

    function test_horizontalBarsScaleAndSayTheirFigures_data() {
        return [
            { tag: "largest bar is full", maxValue: 0, widths: [1, 0.5, 0] },
            { tag: "a given maximum", maxValue: 7200, widths: [0.5, 0.25, 0] },
            { tag: "a maximum below a value is clamped", maxValue: 1800, widths: [1, 1, 0] }
        ];
    }
    function test_horizontalBarsScaleAndSayTheirFigures(data) {
        const chart = createTemporaryObject(horizontalComponent, testCase,
                                            { title: "Total tracked time", bars: split, maxValue: data.maxValue });
        const rows = findChild(chart, "barRows");
        compare(rows.count, 3);
        for (let i = 0; i < 3; ++i) {
            const bar = fill(rows, i);
            fuzzyCompare(bar.width / bar.parent.width, data.widths[i], 0.001);
        }
        compare(chart.Accessible.name,
                "Total tracked time: Productive 1h 0m · 50%, Neutral 30m · 25%, Uncategorised 0m · 0%");
        const light = String(fill(rows, 0).color); // a copy, not a reference to the property
        compare(light, Theme.success);
        Theme.setDark(true);
        compare(fill(rows, 0).color, Theme.success); // the dark theme's green
        verify(!Qt.colorEqual(fill(rows, 0).color, light));
        verify(Qt.colorEqual(fill(rows, 1).color, Theme.info));
    }

    function test_allZeroBarsDrawNothing() {
        const chart = createTemporaryObject(horizontalComponent, testCase,
                                            { bars: [{ label: "A", value: 0, valueText: "0m", tone: "success" }] });
        compare(fill(findChild(chart, "barRows"), 0).width, 0);
        compare(chart.Accessible.name, "A 0m");
    }

    function test_verticalBarsScaleToTheLargest() {
        const chart = createTemporaryObject(verticalComponent, testCase, {
            title: "Tracked time by category (last 7 days)",
            bars: [{ label: "Productive", value: 36000, valueText: "10h", tone: "success", tooltip: "Productive: 10.0h" },
                   { label: "Unprod.", value: 9000, valueText: "2h", tone: "warning" }]
        });
        const columns = findChild(chart, "barColumns");
        tryCompare(columns, "count", 2);
        const tall = fill(columns, 0);
        const small = fill(columns, 1);
        verify(tall.height > 0);
        fuzzyCompare(small.height / tall.height, 0.25, 0.01);
        compare(chart.Accessible.name, "Tracked time by category (last 7 days): Productive 10h, Unprod. 2h");
    }

    function test_ringClampsItsPercent_data() {
        return [
            { tag: "within", percent: 42, clamped: 42, text: "42%" },
            { tag: "over", percent: 130, clamped: 100, text: "130%" },
            { tag: "under", percent: -5, clamped: 0, text: "-5%" }
        ];
    }
    function test_ringClampsItsPercent(data) {
        const ring = createTemporaryObject(ringComponent, testCase, { title: "Productive focus", percent: data.percent });
        compare(ring.clamped, data.clamped);
        compare(ring.Accessible.name, "Productive focus: " + data.text);
    }

    function test_stripScalesAndNamesItsValues() {
        const strip = createTemporaryObject(stripComponent, testCase,
                                            { title: "Last 3 days", values: [1, 2, 4], valueTexts: ["1h", "2h", "4h"] });
        const columns = findChild(strip, "stripColumns");
        compare(columns.count, 3);
        fuzzyCompare(fill(columns, 0).height / fill(columns, 2).height, 0.25, 0.01);
        compare(strip.Accessible.name, "Last 3 days: 1h, 2h, 4h");
        strip.valueTexts = [];
        compare(strip.Accessible.name, "Last 3 days: 1, 2, 4");
    }
}
