pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// Rows of policy rules: target kind, key, action. `includeSubdomains` is carried, never edited.
ColumnLayout {
    id: editor

    property bool editable: true
    readonly property alias rows: rowModel

    function setRules(rules) {
        rowModel.clear();
        for (const r of rules || [])
            rowModel.append({ targetKind: r.targetKind, targetKey: r.targetKey,
                              includeSubdomains: r.includeSubdomains === true, action: r.action });
    }
    function addRow() {
        rowModel.append({ targetKind: "Category", targetKey: "", includeSubdomains: false, action: "Block" });
    }
    // Rows with a key, as sent.
    function rules() {
        const list = [];
        for (let i = 0; i < rowModel.count; ++i) {
            const r = rowModel.get(i);
            if (r.targetKey.trim() !== "")
                list.push({ targetKind: r.targetKind, targetKey: r.targetKey.trim(),
                            includeSubdomains: r.includeSubdomains, action: r.action });
        }
        return list;
    }
    function placeholderOf(kind) {
        return kind === "Service" ? "dropbox" : kind === "Category" ? "cloud-storage"
             : kind === "Domain" ? "example.com" : "org/Name";
    }

    spacing: 6

    ListModel { id: rowModel }

    Repeater {
        model: rowModel
        delegate: RowLayout {
            id: row
            required property int index
            required property string targetKind
            required property string targetKey
            required property string action
            Layout.fillWidth: true
            spacing: 8

            ComboBox {
                objectName: "ruleKind"
                Accessible.name: qsTr("Target kind")
                model: ["Service", "Category", "Domain", "GitHub"]
                currentIndex: Math.max(0, model.indexOf(row.targetKind))
                enabled: editor.editable
                onActivated: rowModel.setProperty(row.index, "targetKind", currentText)
            }
            TextField {
                objectName: "ruleKey"
                Layout.fillWidth: true
                Accessible.name: qsTr("Target key")
                placeholderText: editor.placeholderOf(row.targetKind)
                text: row.targetKey
                enabled: editor.editable
                onTextEdited: rowModel.setProperty(row.index, "targetKey", text)
            }
            ComboBox {
                objectName: "ruleAction"
                Accessible.name: qsTr("Action")
                model: ["Block", "Allow"]
                currentIndex: Math.max(0, model.indexOf(row.action))
                enabled: editor.editable
                onActivated: rowModel.setProperty(row.index, "action", currentText)
            }
            Button {
                flat: true
                text: "✕"
                Accessible.name: qsTr("Remove rule")
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Remove rule")
                enabled: editor.editable
                onClicked: rowModel.remove(row.index)
            }
        }
    }

    Button {
        objectName: "addRule"
        text: qsTr("Add rule")
        flat: true
        enabled: editor.editable
        onClicked: editor.addRow()
    }
}
