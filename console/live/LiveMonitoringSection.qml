pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Live

// The Live Monitoring section: the estate as a paged grid of stream tiles or as tabs, one open
// workstation at a time. Tiles start viewing only when asked; audio, chat and control live in the
// pop-out stream window.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property WindowContext context
    readonly property LiveMonitoringModel model: liveModel

    // The frame opens the pop-out stream window for this workstation.
    signal openStreamRequested(string vmId, string vmName, string employee)

    LiveMonitoringModel {
        id: liveModel

        store: section.store
        settings: section.context.settings
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    text: qsTr("Live Monitoring")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                Label {
                    text: qsTr("Authorized, audited sessions · audio & remote control only with the employee's consent")
                    color: Theme.textMuted
                    font.pixelSize: 13
                }
            }

            RowLayout {
                visible: liveModel.mode === "grid" && liveModel.pagerShown
                spacing: 4

                Button {
                    text: "‹"
                    flat: true
                    enabled: liveModel.page > 0
                    onClicked: liveModel.previousPage()
                }
                Label {
                    text: liveModel.pagerText
                    color: Theme.textMuted
                }
                Button {
                    text: "›"
                    flat: true
                    enabled: liveModel.page < liveModel.pageCount - 1
                    onClicked: liveModel.nextPage()
                }
            }

            RowLayout {
                visible: liveModel.mode === "grid"
                spacing: 2

                Repeater {
                    model: [1, 2, 4, 5]

                    Button {
                        required property int modelData

                        text: String(modelData)
                        flat: liveModel.pageSize !== modelData
                        highlighted: liveModel.pageSize === modelData
                        implicitWidth: 40
                        onClicked: liveModel.pageSize = modelData
                    }
                }
            }

            CheckBox {
                visible: liveModel.mode === "grid" && liveModel.pageSize === 5
                text: qsTr("Equal grid")
                checked: liveModel.equalGrid
                onToggled: liveModel.equalGrid = checked
            }

            TabBar {
                id: modeSwitch

                currentIndex: liveModel.mode === "tabs" ? 1 : 0
                TabButton {
                    text: qsTr("Grid")
                    width: implicitWidth
                    onClicked: liveModel.mode = "grid"
                }
                TabButton {
                    text: qsTr("Tabs")
                    width: implicitWidth
                    onClicked: liveModel.mode = "tabs"
                }
            }
        }

        Loader {
            id: view

            Layout.fillWidth: true
            Layout.fillHeight: true

            function show() {
                setSource(liveModel.mode === "tabs" ? "qrc:/KorvaneTeam/Live/LiveTabsView.qml"
                                                    : "qrc:/KorvaneTeam/Live/LiveGridView.qml",
                          { model: liveModel, api: section.api, store: section.store });
            }
            Component.onCompleted: show()
        }

        Connections {
            target: liveModel
            function onModeChanged() { view.show(); }
        }

        Connections {
            target: view.item
            ignoreUnknownSignals: true
            function onOpenStreamRequested(vmId: string, vmName: string, employee: string) {
                section.openStreamRequested(vmId, vmName, employee);
            }
        }
    }
}
