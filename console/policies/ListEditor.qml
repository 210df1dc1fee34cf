pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// One list edited as text, one entry per line, with its hint, an optional size line and the findings
// of the domain check under it (errors in red first, then warnings in amber).
ColumnLayout {
    id: editor

    property string label: ""
    property string hint: ""
    property string text: ""
    property bool editable: true
    // A FindingsModel, or nothing.
    property var findings: null
    property int entryCount: -1
    property string placeholder: ""

    signal edited(string text)

    spacing: 4

    RowLayout {
        Layout.fillWidth: true
        Label {
            text: editor.label
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Item { Layout.fillWidth: true }
        Label {
            visible: editor.entryCount >= 0
            text: editor.entryCount + (editor.entryCount === 1 ? qsTr(" entry") : qsTr(" entries"))
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
    Label {
        visible: editor.hint !== ""
        Layout.fillWidth: true
        text: editor.hint
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
        font.pixelSize: 12
    }
    ScrollView {
        Layout.fillWidth: true
        Layout.preferredHeight: 96
        TextArea {
            objectName: "listText"
            text: editor.text
            readOnly: !editor.editable
            placeholderText: editor.placeholder
            wrapMode: TextEdit.NoWrap
            selectByMouse: true
            Accessible.name: editor.label
            background: Rectangle {
                radius: 4
                color: Theme.surface
                border.color: Theme.border
            }
            onTextChanged: if (text !== editor.text) editor.edited(text)
        }
    }
    // Only the findings on screen exist: a long list with many findings scrolls here, and an edit
    // changes only the rows it touched.
    ListView {
        id: findingsView
        objectName: "findings"
        visible: count > 0
        Layout.fillWidth: true
        Layout.preferredHeight: Math.min(contentHeight, 140)
        clip: true
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        model: editor.findings
        ScrollBar.vertical: ScrollBar { policy: findingsView.interactive ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff }
        delegate: Label {
            required property string findingText
            required property bool isError
            width: findingsView.width - (findingsView.interactive ? 12 : 0)
            text: findingText
            textFormat: Text.PlainText
            color: isError ? Theme.danger : Theme.warning
            wrapMode: Text.Wrap
            font.pixelSize: 12
        }
    }
}
