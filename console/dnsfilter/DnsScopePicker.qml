pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Applies to": a scope level and, for a workstation or an employee, which one. Also the policy
// assignment's "Assign to" (with the organisation's and departments' levels).
RowLayout {
    id: picker

    required property WorkstationStore store
    // Assignable employees: [{id, displayName}].
    property var employees: []
    // Levels offered, in order; 0 everyone, 1 department, 4 employee, 6 workstation.
    property var levels: [0, 4, 6]
    property int startLevel: 0
    // Policy assignment wording: "Organization", department name field, "VM" for an unknown machine.
    property bool forAssignment: false
    property bool editable: true

    property int level: startLevel
    property string subjectId: ""
    property string department: ""
    readonly property bool ready: level === 0 || (level === 1 ? department.trim() !== "" : subjectId !== "")

    function levelLabel(l) {
        if (l === 0)
            return forAssignment ? "Organization" : qsTr("Everyone");
        return ["Organization", "Department", "Team", "Role", "Employee", "VmGroup", "Vm"][l];
    }
    function employeeName(id) {
        const found = (employees || []).find(e => e.id === id);
        return found ? found.displayName : "";
    }
    function label() {
        if (level === 0)
            return forAssignment ? "Organization" : "Everyone";
        if (level === 1)
            return "Department: " + department.trim();
        if (level === 4) {
            const name = employeeName(subjectId);
            return name !== "" ? "Employee: " + name : "Employee";
        }
        const vm = DnsText.machineName(store, subjectId);
        return vm !== "" ? vm : (forAssignment ? "VM" : "Machine");
    }
    // The scope members of a request.
    function scopeBody() {
        const body = { scopeLevel: level };
        if (level === 4 || level === 6) {
            body.scopeSubjectId = subjectId;
            body.scopeLabel = label();
        }
        return body;
    }
    function reset() {
        level = startLevel;
        subjectId = "";
        department = "";
        machine.currentId = "";
        employeeBox.currentIndex = 0;
    }

    spacing: 8

    ComboBox {
        id: levelBox
        objectName: "scopeLevel"
        Accessible.name: picker.forAssignment ? qsTr("Assign to") : qsTr("Applies to")
        enabled: picker.editable
        model: picker.levels.map(l => picker.levelLabel(l))
        currentIndex: Math.max(0, picker.levels.indexOf(picker.level))
        onActivated: index => {
            picker.level = picker.levels[index];
            picker.subjectId = "";
            picker.department = "";
            machine.currentId = "";
            employeeBox.currentIndex = 0;
        }
    }
    WorkstationPicker {
        id: machine
        objectName: "scopeMachine"
        visible: picker.level === 6
        enabled: picker.editable
        store: picker.store
        placeholderText: qsTr("Select machine…")
        Accessible.name: qsTr("Machine")
        onChosen: (workstationId, chosenLabel) => picker.subjectId = workstationId
    }
    ComboBox {
        id: employeeBox
        objectName: "scopeEmployee"
        visible: picker.level === 4
        enabled: picker.editable
        Accessible.name: qsTr("Employee")
        model: [qsTr("Select employee…"), ...(picker.employees || []).map(e => e.displayName)]
        onActivated: index => picker.subjectId = index > 0 ? picker.employees[index - 1].id : ""
    }
    TextField {
        objectName: "scopeDepartment"
        visible: picker.level === 1
        enabled: picker.editable
        placeholderText: qsTr("Department name")
        Accessible.name: qsTr("Department")
        text: picker.department
        onTextEdited: picker.department = text
    }
    Label {
        visible: picker.level === 0 && picker.forAssignment
        text: qsTr("The whole organization")
        color: Theme.textMuted
        textFormat: Text.PlainText
    }
}
