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

    // One keyed list of tiles placed by row and column: a tile whose workstation stays on the page
    // keeps its delegate (and its viewing session) however the page around it changes.
    GridLayout {
        id: grid

        width: gridScroll.availableWidth
        visible: gridScroll.model.workstationCount > 0
        columns: gridScroll.model.tileColumns
        columnSpacing: 12
        rowSpacing: 12

        Binding {
            target: gridScroll.model
            property: "fittingColumns"
            value: Math.max(1, Math.floor((gridScroll.availableWidth + 12) / (280 + 12)))
        }

        Repeater {
            model: gridScroll.model.tiles

            Tile {
                required property int gridRow
                required property int gridColumn
                required property int columnSpan
                required property bool largeTile

                Layout.row: gridRow
                Layout.column: gridColumn
                Layout.columnSpan: columnSpan
                Layout.fillWidth: true
                Layout.preferredWidth: columnSpan
                Layout.alignment: Qt.AlignTop
                large: largeTile
            }
        }
    }
}
