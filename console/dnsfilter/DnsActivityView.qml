import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Activity": the event list with its summary.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    ColumnLayout {
    anchors.fill: parent
    Label { text: qsTr("KorvaneDNS Activity"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
    DnsEventList {
        Layout.fillWidth: true
        Layout.fillHeight: true
        api: view.api
        store: view.store
        capabilities: view.capabilities
    }
    }
}
