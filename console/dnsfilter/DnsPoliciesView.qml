pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// Named policies: templates to apply, policies with versioned rules and their assignments.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManagePolicy")
    readonly property var policies: list.value ? list.value : []
    readonly property var templates: policies.filter(p => p.isTemplate === true)
    readonly property var ownPolicies: policies.filter(p => p.isTemplate !== true)
    property string expandedId: ""
    property bool creating: false
    readonly property string base: "/api/korvanedns/policies"

    function reloadList() { list.load(base, list.loaded); }
    function readDetail() {
        if (expandedId !== "")
            detail.load(base + "/" + encodeURIComponent(expandedId), true);
    }
    function toggle(id) {
        if (expandedId === id) {
            expandedId = "";
            detail.clear();
        } else {
            expandedId = id;
            detail.clear();
            readDetail();
        }
    }

    function loadEmployees() {
        if (manage && !employees.loaded && !employees.loading)
            employees.load(base + "/assignable-employees");
    }

    Component.onCompleted: {
        reloadList();
        loadEmployees();
    }
    onManageChanged: loadEmployees()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load policies.") }
    DnsLoader { id: detail; api: view.api; fallback: qsTr("Failed to load the policy.") }
    DnsLoader { id: employees; api: view.api; shape: "array"; fallback: qsTr("Failed to load employees.") }

    ActionRunner {
        id: policyRunner
        api: view.api
        onSucceeded: (key, body) => {
            if (key === "seed")
                policyRunner.showNotice(body && body.seeded > 0 ? qsTr("Seeded %1 templates.").arg(body.seeded)
                                                                : qsTr("Templates already present."), "success");
            if (key === "apply") {
                applyDialog.finish();
            }
            if (key === "rename")
                renameDialog.finish();
            if (key === "delete") {
                deleteDialog.finish();
                view.expandedId = "";
                detail.clear();
            }
            if (key === "create") {
                view.creating = false;
                newName.text = "";
                newDescription.text = "";
                newRules.setRules([]);
                newRules.addRow();
            }
            view.reloadList();
            view.readDetail();
        }
        onFailed: (key, message) => {
            const dialog = key === "apply" ? applyDialog : key === "rename" ? renameDialog : key === "delete" ? deleteDialog : null;
            if (dialog) {
                dialog.fail(message);
                policyRunner.clearNotice();
            }
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth

        ColumnLayout {
            width: parent.width
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                Label {
                    Layout.fillWidth: true
                    text: qsTr("KorvaneDNS Policies")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 18
                    font.weight: Font.DemiBold
                }
                Button {
                    objectName: "seedTemplates"
                    visible: view.manage
                    text: qsTr("Seed templates")
                    enabled: !policyRunner.busy
                    onClicked: policyRunner.request("seed", "POST", view.base + "/templates/seed", {}, "", qsTr("Failed to seed templates."))
                }
                Button {
                    objectName: "newPolicy"
                    visible: view.manage
                    text: qsTr("New policy")
                    onClicked: {
                        view.creating = !view.creating;
                        if (view.creating && newRules.rows.count === 0)
                            newRules.addRow();
                    }
                }
            }

            NoticeLine {
                id: notice
                objectName: "policyNotice"
                Layout.fillWidth: true
                autoDismissInterval: 3500
                Connections {
                    target: policyRunner
                    function onNoticeChanged() {
                        policyRunner.noticeText ? notice.show(policyRunner.noticeText, policyRunner.noticeTone) : notice.clear();
                    }
                }
            }
            Label {
                objectName: "employeesError"
                visible: view.manage && employees.errorText !== ""
                text: qsTr("Failed to load the employee list for policy assignment.")
                color: Theme.danger
                textFormat: Text.PlainText
            }
            Label {
                objectName: "listError"
                visible: list.errorText !== ""
                text: list.errorText
                color: Theme.danger
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }

            // New policy form.
            Pane {
                objectName: "newPolicyForm"
                visible: view.creating && view.manage
                Layout.fillWidth: true
                background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 8 }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    TextField { id: newName; objectName: "newName"; Layout.fillWidth: true; placeholderText: qsTr("Policy name"); Accessible.name: qsTr("Name") }
                    TextField { id: newDescription; Layout.fillWidth: true; placeholderText: qsTr("Optional"); Accessible.name: qsTr("Description") }
                    DnsRuleEditor { id: newRules; objectName: "newRules"; Layout.fillWidth: true }
                    RowLayout {
                        Button {
                            objectName: "createPolicy"
                            text: qsTr("Create")
                            highlighted: true
                            enabled: newName.text.trim() !== "" && !policyRunner.busy
                            onClicked: {
                                const body = { name: newName.text.trim(), rules: newRules.rules() };
                                if (newDescription.text.trim() !== "")
                                    body.description = newDescription.text.trim();
                                policyRunner.request("create", "POST", view.base, body, qsTr("Policy created."), qsTr("Failed to create the policy."));
                            }
                        }
                        Button { text: qsTr("Cancel"); flat: true; onClicked: view.creating = false }
                    }
                }
            }

            Label {
                visible: view.templates.length > 0
                text: qsTr("TEMPLATES (OPT-IN)")
                color: Theme.textMuted
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Repeater {
                model: view.templates
                delegate: Pane {
                    id: templateCard
                    required property var modelData
                    objectName: "template_" + modelData.id
                    Layout.fillWidth: true
                    background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 8 }
                    RowLayout {
                        anchors.left: parent.left
                        anchors.right: parent.right
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label { text: templateCard.modelData.name; textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
                            Label { text: templateCard.modelData.description || ""; textFormat: Text.PlainText; color: Theme.textMuted; visible: text !== "" }
                            Label { text: qsTr("%1 rules").arg(templateCard.modelData.ruleCount); textFormat: Text.PlainText; color: Theme.textMuted }
                        }
                        Button {
                            visible: view.manage
                            text: qsTr("Apply")
                            onClicked: {
                                applyDialog.templateId = templateCard.modelData.id;
                                applyDialog.title = qsTr("New policy from “%1”").arg(templateCard.modelData.name);
                                applyName.text = templateCard.modelData.name + " policy";
                                applyDialog.open();
                            }
                        }
                    }
                }
            }

            Label {
                text: qsTr("POLICIES")
                color: Theme.textMuted
                font.weight: Font.DemiBold
                textFormat: Text.PlainText
            }
            Label {
                objectName: "noPolicies"
                visible: list.loaded && view.ownPolicies.length === 0
                text: qsTr("No policies yet.")
                color: Theme.textMuted
                textFormat: Text.PlainText
            }
            BusyIndicator { visible: list.loading && !list.loaded; running: visible }

            Repeater {
                model: view.ownPolicies
                delegate: DnsPolicyCard {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "policy_" + modelData.id
                    policy: modelData
                    expanded: view.expandedId === modelData.id
                    detail: expanded ? detail.value : undefined
                    detailError: expanded ? detail.errorText : ""
                    manage: view.manage
                    busy: policyRunner.busy
                    store: view.store
                    employees: employees.value ? employees.value : []
                    onToggleRequested: view.toggle(modelData.id)
                    onSaveRequested: rules => policyRunner.request("rules", "PUT", view.base + "/" + encodeURIComponent(modelData.id) + "/rules",
                                                                   { rules: rules }, qsTr("New version saved."), qsTr("Failed to save the rules."))
                    onAssignRequested: body => policyRunner.request("assign", "POST", view.base + "/" + encodeURIComponent(modelData.id) + "/assignments",
                                                                    body, qsTr("Assigned."), qsTr("Failed to assign the policy."))
                    onUnassignRequested: id => policyRunner.request("unassign", "DELETE", view.base + "/assignments/" + encodeURIComponent(id),
                                                                    null, "", qsTr("Failed to remove the assignment."))
                    onRenameRequested: {
                        renameDialog.policyId = modelData.id;
                        renameName.text = modelData.name;
                        renameDescription.text = modelData.description || "";
                        renameDialog.open();
                    }
                    onDeleteRequested: {
                        deleteDialog.policyId = modelData.id;
                        deleteDialog.subject = modelData.name;
                        deleteDialog.open();
                    }
                }
            }
        }
    }

    ConfirmDialogBase {
        id: applyDialog
        objectName: "applyDialog"
        property string templateId: ""
        confirmLabel: qsTr("Create")
        busyLabel: qsTr("Creating…")
        failureFallback: qsTr("The change did not save.")
        confirmEnabled: applyName.text.trim() !== ""
        initialFocusItem: applyName
        onConfirmed: policyRunner.request("apply", "POST", view.base + "/" + encodeURIComponent(templateId) + "/apply",
                                          { name: applyName.text.trim() }, qsTr("Policy created from template."), qsTr("Failed to apply the template."))
        Label { text: qsTr("Name for the new policy"); color: Theme.text; textFormat: Text.PlainText }
        TextField { id: applyName; objectName: "applyName"; Layout.fillWidth: true; Accessible.name: qsTr("Name for the new policy"); onAccepted: applyDialog.confirm() }
    }

    ConfirmDialogBase {
        id: renameDialog
        objectName: "renameDialog"
        property string policyId: ""
        title: qsTr("Rename policy")
        confirmLabel: qsTr("Save")
        busyLabel: qsTr("Saving…")
        failureFallback: qsTr("The change did not save.")
        confirmEnabled: renameName.text.trim() !== ""
        initialFocusItem: renameName
        onConfirmed: {
            const body = { name: renameName.text.trim() };
            if (renameDescription.text.trim() !== "")
                body.description = renameDescription.text.trim();
            policyRunner.request("rename", "PUT", view.base + "/" + encodeURIComponent(policyId), body,
                                 qsTr("Policy renamed."), qsTr("Failed to rename the policy."));
        }
        Label { text: qsTr("Name"); color: Theme.text; textFormat: Text.PlainText }
        TextField { id: renameName; objectName: "renameName"; Layout.fillWidth: true; Accessible.name: qsTr("Name") }
        Label { text: qsTr("Description"); color: Theme.text; textFormat: Text.PlainText }
        TextArea { id: renameDescription; Layout.fillWidth: true; Accessible.name: qsTr("Description"); wrapMode: TextEdit.Wrap }
    }

    ActionConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string policyId: ""
        title: qsTr("Delete policy")
        explanation: qsTr("Its assignments and version history go with it.")
        confirmLabel: qsTr("Delete")
        busyLabel: qsTr("Deleting…")
        tone: "danger"
        onConfirmed: policyRunner.request("delete", "DELETE", view.base + "/" + encodeURIComponent(policyId), null,
                                          qsTr("Policy deleted."), qsTr("Failed to delete the policy."))
    }
}
