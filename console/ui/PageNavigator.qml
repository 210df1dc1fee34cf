pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui

// Moves through a paged list. It does not change `page` itself: the owner of the list handles
// pageRequested() and sets `page`, so a list that resets to page 1 keeps the navigator in step.
// Hidden while everything fits on one page. Left and right arrow keys step while it has focus.
FocusScope {
    id: navigator

    // The current page, from 1.
    property int page: 1
    property int pageSize: 25
    property real total: 0
    // The plural of what is listed, as in "1–25 of 120 screenshots".
    property string noun: qsTr("items")
    readonly property int pageCount: Paging.pageCount(total, pageSize)
    readonly property int currentPage: Math.max(1, Math.min(page, pageCount))
    readonly property string summary: Paging.summary(page, pageSize, total, noun)

    signal pageRequested(int page)

    function goTo(target) {
        const clamped = Math.max(1, Math.min(target, pageCount));
        if (clamped !== currentPage)
            navigator.pageRequested(clamped);
    }

    visible: pageCount > 1
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.foreground: Theme.text
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    Keys.onLeftPressed: goTo(currentPage - 1)
    Keys.onRightPressed: goTo(currentPage + 1)

    RowLayout {
        id: row

        anchors.fill: parent
        spacing: 4

        Label {
            objectName: "summaryLabel"
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: navigator.summary
            color: Theme.textMuted
            elide: Text.ElideRight
        }

        Button {
            objectName: "previousButton"
            text: qsTr("Previous")
            flat: true
            enabled: navigator.currentPage > 1
            onClicked: navigator.goTo(navigator.currentPage - 1)
        }

        Repeater {
            id: pageButtons

            model: Paging.buttons(navigator.currentPage, navigator.pageCount)

            delegate: Button {
                required property int modelData
                readonly property bool isGap: modelData === Paging.gap
                readonly property bool isCurrent: modelData === navigator.currentPage

                objectName: isGap ? "pageGap" : "pageButton" + modelData
                text: isGap ? "…" : String(modelData)
                flat: !isCurrent
                highlighted: isCurrent
                enabled: !isGap
                focusPolicy: isGap ? Qt.NoFocus : Qt.StrongFocus
                leftPadding: 8
                rightPadding: 8
                implicitWidth: Math.max(40, implicitContentWidth + leftPadding + rightPadding)
                Accessible.name: isGap ? qsTr("More pages") : qsTr("Page %1").arg(modelData)
                onClicked: navigator.goTo(modelData)
            }
        }

        Button {
            objectName: "nextButton"
            text: qsTr("Next")
            flat: true
            enabled: navigator.currentPage < navigator.pageCount
            onClicked: navigator.goTo(navigator.currentPage + 1)
        }
    }
}
