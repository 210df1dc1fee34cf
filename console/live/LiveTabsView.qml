pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Live

// The tabs of the Live Monitoring section: the open workstations as tabs and the active one as a large tile.
ColumnLayout {
    id: tabsView

    required property LiveMonitoringModel model
    required property ApiClient api
    required property WorkstationStore store

    signal openStreamRequested(string vmId, string vmName, string employee)

    component Tile: StreamTile {
        api: tabsView.api
        store: tabsView.store
        onOpenStreamRequested: (vmId, vmName, employee) => tabsView.openStreamRequested(vmId, vmName, employee)
    }

    // Bumped on every change of the store, so the tabs' dots and the "Open VM" list follow status
    // changes (the store's get() alone is read once).
    property int storeRevision: 0

    Connections {
        target: tabsView.store
        function onDataChanged() { tabsView.storeRevision++; }
        function onModelReset() { tabsView.storeRevision++; }
        function onRowsInserted() { tabsView.storeRevision++; }
        function onRowsRemoved() { tabsView.storeRevision++; }
    }

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 6

        Repeater {
            model: tabsView.model.openTabs

            Rectangle {
                id: tab

                required property string modelData
                readonly property var record: tabsView.storeRevision >= 0 ? tabsView.store.get(modelData) : ({})
                readonly property bool active: tabsView.model.activeTab === modelData

                implicitWidth: tabRow.implicitWidth + 20
                implicitHeight: 34
                radius: 8
                color: active ? Theme.surfaceRaised : "transparent"
                border.color: active ? Theme.accent : Theme.border

                MouseArea {
                    anchors.fill: parent
                    onClicked: tabsView.model.activateTab(tab.modelData)
                }
                RowLayout {
                    id: tabRow

                    anchors.centerIn: parent
                    spacing: 6

                    Rectangle {
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: Tone.color(tab.record.statusTone ?? "neutral")
                    }
                    Label {
                        text: tab.record.vm ?? ""
                        color: Theme.text
                    }
                    ToolButton {
                        text: "×"
                        implicitWidth: 24
                        implicitHeight: 24
                        onClicked: tabsView.model.closeTab(tab.modelData)
                    }
                }
            }
        }

        Button {
            id: openButton

            visible: tabsView.model.closedIds.length > 0
            text: qsTr("Open VM")
            onClicked: openMenu.open()

            Menu {
                id: openMenu

                y: openButton.height

                Repeater {
                    model: tabsView.model.closedIds

                    MenuItem {
                        id: openItem

                        required property string modelData
                        readonly property var record: tabsView.storeRevision >= 0 ? tabsView.store.get(modelData) : ({})

                        onTriggered: tabsView.model.openTab(modelData)
                        contentItem: RowLayout {
                            spacing: 8

                            Rectangle {
                                Layout.preferredWidth: 8
                                Layout.preferredHeight: 8
                                radius: 4
                                color: Tone.color(openItem.record.statusTone ?? "neutral")
                            }
                            Label {
                                Layout.fillWidth: true
                                text: openItem.record.vm ?? ""
                                color: Theme.text
                            }
                            Label {
                                text: openItem.record.employee ?? ""
                                color: Theme.textMuted
                            }
                        }
                    }
                }
            }
        }
        Item { Layout.fillWidth: true }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        visible: tabsView.model.openTabs.length === 0
        spacing: 4

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("No VMs open")
            color: Theme.text
            font.pixelSize: 16
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Use “Open VM” to add machines as tabs.")
            color: Theme.textMuted
        }
    }

    Repeater {
        // One tile for the active tab; a new tile (and session) when another tab is chosen.
        model: tabsView.model.activeTab === "" ? [] : [tabsView.model.activeTab]

        Tile {
            required property string modelData

            Layout.fillWidth: true
            Layout.maximumWidth: 1100
            Layout.alignment: Qt.AlignHCenter
            vmId: modelData
            large: true
        }
    }
    Item { Layout.fillHeight: true }
}
