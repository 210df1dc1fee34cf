pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Google Workspace": a decision per service for everyone, and overrides per workstation or employee.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManageGoogle")
    readonly property string base: "/api/korvanedns/google-workspace/policies"
    readonly property var services: [
        ["Gmail", "Gmail", "mail.google.com"],
        ["Drive", "Drive", "drive.google.com, its content and sharing hosts"],
        ["Docs", "Docs", "docs.google.com (shared with Sheets and Slides)"],
        ["Sheets", "Sheets", "docs.google.com (shared with Docs and Slides)"],
        ["Slides", "Slides", "docs.google.com (shared with Docs and Sheets)"],
        ["Photos", "Photos", "photos.google.com"],
        ["Chat", "Chat", "chat.google.com"],
        ["Meet", "Meet", "meet.google.com"],
        ["Calendar", "Calendar", "calendar.google.com"]]
    // The server's policies for the services the console knows, in the console's order.
    readonly property var rows: {
        const answer = list.value ? list.value : [];
        const result = [];
        for (const s of services) {
            const found = answer.find(p => p.service === s[0]);
            if (found)
                result.push({ key: s[0], label: s[1], hosts: s[2], policy: found });
        }
        return result;
    }
    property string expanded: ""
    property string decision: "Allow"

    function reload() {
        list.load(base, list.loaded);
        employees.load("/api/korvanedns/policies/assignable-employees", true);
    }
    function organisationRule(policy) { return (policy.overrides || []).find(o => o.scopeLevel === 0); }
    function overridesOf(policy) { return (policy.overrides || []).filter(o => o.scopeLevel !== 0); }

    Component.onCompleted: reload()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load Google Workspace policies.") }
    DnsLoader { id: employees; api: view.api; shape: "array" }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "remove")
                removeDialog.finish();
            list.load(view.base, true);
        }
        function onFailed(key: string, message: string) { if (key === "remove") removeDialog.fail(message); }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 10
            Label { text: qsTr("Google Workspace"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
            Label {
                text: qsTr("Nothing is allowed or blocked here until you choose. A service with no rule adds nothing to any browser.")
                color: Theme.textMuted; textFormat: Text.PlainText; wrapMode: Text.Wrap; Layout.fillWidth: true
            }
            Label { visible: list.errorText !== ""; text: list.errorText; color: Theme.danger; textFormat: Text.PlainText }
            Label { visible: list.loaded && view.rows.length === 0; text: qsTr("No Google Workspace services returned."); color: Theme.textMuted; textFormat: Text.PlainText }

            Repeater {
                model: view.rows
                delegate: ColumnLayout {
                    id: row
                    required property var modelData
                    readonly property var policy: modelData.policy
                    readonly property var orgRule: view.organisationRule(policy)
                    readonly property var overrides: view.overridesOf(policy)
                    readonly property string state: policy.effectiveDecision === "Block" ? "BLOCKED" : policy.effectiveDecision === "Allow" ? "ALLOWED" : "NO RULE"
                    objectName: "service_" + modelData.key
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.preferredWidth: 280
                            Label { text: row.modelData.label; color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                            Label { text: row.modelData.hosts; color: Theme.textMuted; font.pixelSize: 12; textFormat: Text.PlainText }
                        }
                        Label {
                            objectName: "state"
                            text: row.state
                            color: row.state === "BLOCKED" ? Theme.danger : row.state === "ALLOWED" ? Theme.success : Theme.textMuted
                            font.weight: Font.DemiBold
                            textFormat: Text.PlainText
                            Layout.preferredWidth: 90
                        }
                        Label {
                            text: row.overrides.length === 0 ? "—" : row.overrides.length === 1 ? qsTr("1 override") : qsTr("%1 overrides").arg(row.overrides.length)
                            color: Theme.textMuted; textFormat: Text.PlainText; Layout.fillWidth: true
                        }
                        Button {
                            objectName: "noRule"
                            visible: view.manage
                            text: qsTr("No rule")
                            highlighted: row.state === "NO RULE"
                            enabled: row.orgRule !== undefined && !view.runner.busy
                            Accessible.name: qsTr("No rule for %1").arg(row.modelData.label)
                            onClicked: view.runner.request("clearOrg", "DELETE", view.base + "/" + encodeURIComponent(row.orgRule.id), null, "", qsTr("Failed to clear the override."))
                        }
                        Button {
                            visible: view.manage
                            text: qsTr("Allow everyone")
                            highlighted: row.state === "ALLOWED"
                            enabled: !view.runner.busy
                            Accessible.name: qsTr("Allow %1 for everyone").arg(row.modelData.label)
                            onClicked: view.runner.request("set", "PUT", view.base, { service: row.modelData.key, decision: "Allow", scopeLevel: 0 }, "", qsTr("Failed to save the Google Workspace policy."))
                        }
                        Button {
                            visible: view.manage
                            text: qsTr("Block everyone")
                            highlighted: row.state === "BLOCKED"
                            enabled: !view.runner.busy
                            Accessible.name: qsTr("Block %1 for everyone").arg(row.modelData.label)
                            onClicked: view.runner.request("set", "PUT", view.base, { service: row.modelData.key, decision: "Block", scopeLevel: 0 }, "", qsTr("Failed to save the Google Workspace policy."))
                        }
                        ToolButton {
                            text: view.expanded === row.modelData.key ? "▾" : "▸"
                            Accessible.name: (view.expanded === row.modelData.key ? qsTr("Hide overrides for ") : qsTr("Show overrides for ")) + row.modelData.label
                            onClicked: view.expanded = view.expanded === row.modelData.key ? "" : row.modelData.key
                        }
                    }
                    ColumnLayout {
                        objectName: "overrides"
                        visible: view.expanded === row.modelData.key
                        Layout.leftMargin: 24
                        Label {
                            visible: row.overrides.length === 0
                            text: qsTr("No overrides — every machine follows the organization rule (or has no rule).")
                            color: Theme.textMuted; textFormat: Text.PlainText
                        }
                        Repeater {
                            model: row.overrides
                            delegate: RowLayout {
                                id: overrideRow
                                required property var modelData
                                readonly property string label: modelData.scopeLabel ? modelData.scopeLabel : (modelData.scopeLevel === 4 ? "Employee" : "Vm")
                                Label { text: overrideRow.label; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 220 }
                                Label {
                                    text: overrideRow.modelData.decision === "Block" ? "BLOCKED" : "ALLOWED"
                                    color: overrideRow.modelData.decision === "Block" ? Theme.danger : Theme.success
                                    textFormat: Text.PlainText
                                }
                                Button {
                                    visible: view.manage
                                    flat: true
                                    text: qsTr("Remove")
                                    onClicked: { removeDialog.ruleId = overrideRow.modelData.id; removeDialog.subject = overrideRow.label; removeDialog.open(); }
                                }
                            }
                        }
                        RowLayout {
                            visible: view.manage
                            DnsScopePicker {
                                id: overridePicker
                                store: view.store
                                employees: employees.value ? employees.value : []
                                levels: [6, 4]
                                startLevel: 6
                            }
                            ComboBox {
                                Accessible.name: qsTr("Decision")
                                model: ["Allow", "Block"]
                                currentIndex: model.indexOf(view.decision)
                                onActivated: index => view.decision = model[index]
                            }
                            Button {
                                text: qsTr("Add override")
                                enabled: overridePicker.ready && !view.runner.busy
                                onClicked: {
                                    const body = overridePicker.scopeBody();
                                    body.service = row.modelData.key;
                                    body.decision = view.decision;
                                    view.runner.request("set", "PUT", view.base, body, "", qsTr("Failed to save the Google Workspace policy."));
                                    overridePicker.reset();
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ActionConfirmDialog {
        id: removeDialog
        property string ruleId: ""
        title: qsTr("Remove override")
        explanation: qsTr("It falls back to the organization rule, or to no rule if none is set.")
        confirmLabel: qsTr("Remove")
        busyLabel: qsTr("Removing…")
        tone: "danger"
        onConfirmed: view.runner.request("remove", "DELETE", view.base + "/" + encodeURIComponent(ruleId), null, "", qsTr("Failed to clear the override."))
    }
}
