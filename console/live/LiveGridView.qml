pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Live

// The grid of the Live Monitoring section: one page of tiles in the featured, single or column layout.
ScrollView {
    id: gridScroll

    required property LiveMonitoringModel model
    required property ApiClient api
    required property WorkstationStore store

    signal openStreamRequested(string vmId, string vmName, string employee)

    component Tile: StreamTile {
        api: gridScroll.api
        store: gridScroll.store
        onOpenStreamRequested: (vmId, vmName, employee) => gridScroll.openStreamRequested(vmId, vmName, employee)
    }

    contentWidth: availableWidth
    clip: true

    Label {
        visible: gridScroll.model.workstationCount === 0
        text: qsTr("No VMs registered yet")
        color: Theme.textMuted
        font.pixelSize: 15
    }

    ColumnLayout {
        width: gridScroll.availableWidth
        spacing: 12
        visible: gridScroll.model.workstationCount > 0

        // The featured layout: two large tiles over three ordinary ones.
        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            visible: gridScroll.model.layout === "featured"

            Repeater {
                model: gridScroll.model.featuredIds

                Tile {
                    required property string modelData

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    vmId: modelData
                    large: true
                }
            }
        }

        GridLayout {
            id: grid

            readonly property int count: gridScroll.model.gridIds.length

            Layout.fillWidth: true
            columns: gridScroll.model.layout === "featured" ? 3
                   : gridScroll.model.layout === "single" ? 1
                   : Math.max(1, Math.min(count, Math.floor((gridScroll.availableWidth + 12) / (280 + 12))))
            columnSpacing: 12
            rowSpacing: 12

            Repeater {
                model: gridScroll.model.gridIds

                Tile {
                    required property string modelData

                    Layout.fillWidth: true
                    Layout.preferredWidth: 1
                    Layout.alignment: Qt.AlignTop
                    vmId: modelData
                    large: gridScroll.model.layout === "single"
                }
            }
        }
    }
}
