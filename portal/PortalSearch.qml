pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Search anything...": Ctrl+K (⌘K) focuses it; arrows move, Enter chooses, Escape closes.
TextField {
    id: search

    required property PortalFrameModel frame
    property int highlight: 0
    readonly property var results: frame.search(text)
    readonly property string shortcutHint: Qt.platform.os === "osx" || Qt.platform.os === "ios" ? "⌘K" : "Ctrl K"

    placeholderText: qsTr("Search anything...")
    Accessible.name: qsTr("Search")
    rightPadding: hintLabel.implicitWidth + 20

    function openList() {
        if (!list.opened)
            list.open();
    }
    function choose(index) {
        const entry = results[index];
        if (!entry)
            return;
        text = "";
        list.close();
        focus = false;
        frame.go(entry.section, entry.focus);
    }

    onTextEdited: {
        highlight = 0;
        openList();
    }
    onActiveFocusChanged: if (activeFocus) openList()
    Keys.onDownPressed: {
        if (!list.opened)
            openList();
        else if (results.length > 0)
            highlight = (highlight + 1) % results.length;
    }
    Keys.onUpPressed: {
        if (results.length > 0)
            highlight = (highlight - 1 + results.length) % results.length;
    }
    Keys.onReturnPressed: choose(highlight)
    Keys.onEnterPressed: choose(highlight)
    Keys.onEscapePressed: list.close()

    Shortcut {
        sequences: ["Ctrl+K"]
        onActivated: {
            search.forceActiveFocus();
            search.openList();
        }
    }

    Label {
        id: hintLabel
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        text: search.shortcutHint
        color: Theme.textMuted
        font.pixelSize: 11
    }

    Popup {
        id: list
        objectName: "searchResults"
        y: search.height + 4
        width: Math.max(search.width, 320)
        padding: 6
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent

        ColumnLayout {
            width: parent.width
            spacing: 2

            Repeater {
                model: search.results
                delegate: ItemDelegate {
                    id: row
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    highlighted: index === search.highlight
                    onClicked: search.choose(index)
                    contentItem: RowLayout {
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.label
                            color: Theme.text
                            elide: Text.ElideRight
                        }
                        Label {
                            text: row.modelData.hint
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                    }
                }
            }
            Label {
                objectName: "searchNoMatch"
                Layout.fillWidth: true
                Layout.margins: 8
                visible: search.results.length === 0
                text: qsTr("Nothing matches “%1”.").arg(search.text.trim())
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
        }
    }
}
