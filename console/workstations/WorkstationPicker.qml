pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// A workstation chooser over the store: a button with the chosen workstation's label that opens a
// type-to-filter list. The list is virtualised and filtered in C++, so it opens at once with ten
// thousand workstations. Arrows move, Enter chooses, Escape closes.
Button {
    id: picker

    required property WorkstationStore store
    // How each workstation is named; see WorkstationPickerModel for the placeholders.
    property string labelPattern: "{employee} · {name}"
    // The chosen workstation's id; empty shows the placeholder.
    property string currentId: ""
    property string placeholderText: qsTr("Choose a workstation")
    readonly property string currentLabel: currentId === "" ? "" : pickerModel.labelOf(currentId)
    readonly property WorkstationPickerModel model: pickerModel

    signal chosen(string workstationId, string label)

    function choose(row) {
        if (row < 0 || row >= pickerModel.count)
            return;
        const id = pickerModel.idAt(row);
        picker.currentId = id;
        popup.close();
        picker.chosen(id, pickerModel.labelOf(id));
    }

    text: currentLabel !== "" ? currentLabel : placeholderText
    flat: true
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.foreground: currentLabel !== "" ? Theme.text : Theme.textMuted
    Accessible.name: currentLabel !== "" ? currentLabel : placeholderText
    Accessible.role: Accessible.ComboBox
    contentItem: Label {
        text: picker.text
        color: picker.Material.foreground
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        textFormat: Text.PlainText
    }
    background: Rectangle {
        implicitWidth: 260
        implicitHeight: 40
        radius: 6
        color: Theme.surface
        border.color: picker.activeFocus ? Theme.accent : Theme.border
    }
    onClicked: popup.open()

    WorkstationPickerModel {
        id: pickerModel

        store: picker.store
        labelPattern: picker.labelPattern
    }

    Popup {
        id: popup

        y: picker.height + 4
        width: Math.max(picker.width, 320)
        height: Math.min(420, filterField.implicitHeight + list.contentHeight + 24)
        padding: 8
        focus: true
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        onOpened: {
            filterField.text = "";
            list.currentIndex = 0;
            filterField.forceActiveFocus();
        }
        background: Rectangle {
            radius: 8
            color: Theme.surfaceRaised
            border.color: Theme.border
        }

        ColumnLayout {
            anchors.fill: parent
            spacing: 6

            TextField {
                id: filterField

                Layout.fillWidth: true
                placeholderText: qsTr("Type to filter")
                Accessible.name: qsTr("Filter workstations")
                onTextChanged: {
                    pickerModel.filterText = text;
                    list.currentIndex = 0;
                }
                Keys.onDownPressed: list.currentIndex = Math.min(list.count - 1, list.currentIndex + 1)
                Keys.onUpPressed: list.currentIndex = Math.max(0, list.currentIndex - 1)
                Keys.onReturnPressed: picker.choose(list.currentIndex)
                Keys.onEnterPressed: picker.choose(list.currentIndex)
                Keys.onEscapePressed: popup.close()
            }

            ListView {
                id: list

                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: pickerModel
                reuseItems: true
                highlightMoveDuration: 0
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                delegate: ItemDelegate {
                    id: row

                    required property int index
                    required property string label
                    required property string workstationId

                    width: ListView.view.width
                    height: 36
                    highlighted: ListView.isCurrentItem
                    text: row.label
                    Accessible.name: row.label
                    onClicked: picker.choose(row.index)
                }

                Label {
                    anchors.centerIn: parent
                    visible: list.count === 0
                    text: qsTr("No workstations match.")
                    color: Theme.textMuted
                }
            }
        }
    }
}
