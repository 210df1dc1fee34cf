import QtQuick
import KorvaneTeam.Workstations

Item {
    id: host

    required property WorkstationStore store
    property string chosenId: ""
    property string chosenLabel: ""

    width: 480
    height: 560

    WorkstationPicker {
        objectName: "picker"
        x: 10
        y: 10
        width: 300
        store: host.store
        labelPattern: "{name} ({employee})"
        onChosen: (id, label) => {
            host.chosenId = id;
            host.chosenLabel = label;
        }
    }
}
