import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui

// Stands above a list while something in it is selected. Offers "Delete selected" unless the user
// of the bar puts its own action buttons inside it.
FocusScope {
    id: bar

    property int count: 0
    // The plural of what is selected, as in "3 screenshots selected".
    property string noun: qsTr("items")
    // Adds "· {size}" of totalBytes to the summary.
    property bool showTotalSize: false
    property real totalBytes: 0
    readonly property string summary: qsTr("%1 %2 selected").arg(Format.count(count)).arg(noun)
                                      + (showTotalSize ? " · " + Format.byteSize(totalBytes) : "")
    // Action buttons that replace "Delete selected".
    default property alias actions: customActions.data

    signal clearRequested()
    signal deleteRequested()

    visible: count > 0
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.foreground: Theme.text
    implicitWidth: row.implicitWidth + row.anchors.leftMargin + row.anchors.rightMargin
    implicitHeight: row.implicitHeight + row.anchors.topMargin + row.anchors.bottomMargin

    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Theme.surfaceRaised
        border.color: Theme.border
    }

    RowLayout {
        id: row

        anchors { fill: parent; leftMargin: 16; rightMargin: 8; topMargin: 4; bottomMargin: 4 }
        spacing: 8

        Label {
            objectName: "summaryLabel"
            textFormat: Text.PlainText
            text: bar.summary
            color: Theme.text
            font.weight: Font.Medium
        }

        Button {
            objectName: "clearButton"
            text: qsTr("Clear")
            flat: true
            onClicked: bar.clearRequested()
        }

        Item { Layout.fillWidth: true }

        RowLayout {
            id: customActions

            spacing: 8
        }

        Button {
            objectName: "deleteButton"
            visible: customActions.children.length === 0
            text: qsTr("Delete selected")
            highlighted: true
            Material.accent: Theme.danger
            onClicked: bar.deleteRequested()
        }
    }
}
