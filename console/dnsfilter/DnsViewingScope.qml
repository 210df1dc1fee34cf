import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Viewing": everyone or one workstation. Decides what is shown as effective and where rules go.
RowLayout {
    id: scope

    required property WorkstationStore store
    property string vmId: ""
    readonly property string employee: DnsText.employeeName(store, vmId)
    readonly property string workstationLabel: vmId !== "" ? employee + " · " + DnsText.machineName(store, vmId) : ""

    spacing: 8

    Label { text: qsTr("Viewing"); color: Theme.textMuted; textFormat: Text.PlainText }
    ComboBox {
        id: mode
        objectName: "viewingMode"
        Accessible.name: qsTr("Viewing")
        model: [qsTr("Everyone (organization policy)"), qsTr("One machine")]
        onActivated: index => {
            if (index === 0) {
                picker.currentId = "";
                scope.vmId = "";
            }
        }
    }
    WorkstationPicker {
        id: picker
        objectName: "viewingMachine"
        visible: mode.currentIndex === 1
        store: scope.store
        placeholderText: qsTr("Select machine…")
        onChosen: (workstationId, chosenLabel) => scope.vmId = workstationId
    }
}
