import QtQuick
import QtTest
import KorvaneTeam.Ui

// The formats as QML sees them: absent values and the local time zone (UTC+05:30 in this test).
TestCase {
    name: "Format"
    when: windowShown

    function test_figures_data() {
        return [
            { tag: "size", value: Format.byteSize(1536), text: "1.5 KB" },
            { tag: "size undefined", value: Format.byteSize(undefined), text: "0 B" },
            { tag: "size null", value: Format.byteSize(null), text: "0 B" },
            { tag: "size text", value: Format.byteSize("not a size"), text: "0 B" },
            { tag: "duration", value: Format.duration(3661), text: "1h 1m" },
            { tag: "duration undefined", value: Format.duration(undefined), text: "—" },
            { tag: "duration NaN", value: Format.duration(NaN), text: "—" },
            { tag: "count", value: Format.count(1234567), text: "1,234,567" },
            { tag: "count rounds", value: Format.count(2.6), text: "3" },
            { tag: "count null", value: Format.count(null), text: "—" },
            { tag: "count NaN", value: Format.count(NaN), text: "—" },
            { tag: "unknown", value: Format.unknown, text: "—" },
            { tag: "text", value: Format.orUnknown("WS-07"), text: "WS-07" },
            { tag: "empty text", value: Format.orUnknown(""), text: "—" },
            { tag: "undefined", value: Format.orUnknown(undefined), text: "—" },
        ];
    }

    function test_figures(data) {
        compare(data.value, data.text);
    }

    function test_serverTimesInLocalTime_data() {
        return [
            { tag: "date and time", value: Format.dateTime("2024-01-05T20:00:00Z"), text: "1/6/2024 1:30 AM" },
            { tag: "date", value: Format.date("2024-01-05T20:00:00Z"), text: "1/6/2024" },
            { tag: "time", value: Format.time("2024-01-05T20:00:00.1234567Z"), text: "1:30 AM" },
            { tag: "JavaScript date", value: Format.dateTime(new Date(Date.UTC(2024, 0, 5, 20, 0))),
              text: "1/6/2024 1:30 AM" },
            { tag: "empty", value: Format.dateTime(""), text: "—" },
            { tag: "undefined", value: Format.date(undefined), text: "—" },
            { tag: "number", value: Format.time(12), text: "—" },
        ];
    }

    function test_serverTimesInLocalTime(data) {
        compare(data.value, data.text);
    }

    function test_pagingForQml() {
        compare(Paging.pageCount(1000, 20), 50);
        const buttons = Paging.buttons(25, 50);
        compare(buttons.length, 7);
        compare(buttons[1], Paging.gap);
        compare(buttons[3], 25);
        compare(Paging.summary(25, 20, 1000, "items"), "481–500 of 1,000 items · page 25 of 50");
    }
}
