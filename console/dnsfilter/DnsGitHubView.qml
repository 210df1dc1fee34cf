pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "GitHub Access Control": the access mode, approved organizations and repositories, their permissions.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManageGitHub")
    readonly property string base: "/api/korvanedns/github"
    readonly property var resources: list.value ? list.value : []
    readonly property var permissionFields: [["browser", "allowBrowser", "Browser"], ["clone", "allowClone", "Clone"],
        ["fetch", "allowFetch", "Fetch"], ["pull", "allowPull", "Pull"], ["push", "allowPush", "Push"],
        ["createBranch", "allowCreateBranch", "Create branch"], ["api", "allowApi", "API"], ["actions", "allowActions", "Actions"],
        ["releases", "allowReleases", "Releases"], ["packages", "allowPackages", "Packages"]]
    property string editingId: ""
    property var form: ({})
    property string urlError: ""
    // The settings shown before the optimistic flip, restored on failure.
    property var settingsBefore: null

    function reload() {
        list.load(base + "/resources", list.loaded);
        settings.load(base + "/settings", settings.loaded);
        employees.load("/api/korvanedns/policies/assignable-employees", true);
        presets.load(base + "/presets", true);
    }
    function flip(member) {
        settingsBefore = settings.value;
        const next = Object.assign({}, settings.value);
        next[member] = !next[member];
        settings.setValue(next);
        view.runner.request("mode", "PUT", base + "/settings", next, qsTr("Access mode saved."), qsTr("Failed to save access mode."));
    }
    function startEditing(resource) {
        const f = {};
        for (const p of permissionFields)
            f[p[0]] = resource[p[1]] === true;
        f.autoAllowNewRepos = resource.autoAllowNewRepos === true;
        form = f;
        editingId = resource.id;
    }
    function add() {
        urlError = DnsText.gitHubUrlError(urlField.text);
        if (urlError !== "")
            return;
        if (!appliesTo.ready) {
            view.runner.showNotice(appliesTo.level === 4
                ? qsTr("Select which employee this approval applies to, or switch “Applies to” back to Everyone.")
                : qsTr("Select which machine this approval applies to, or switch “Applies to” back to Everyone."), "error");
            return;
        }
        const body = appliesTo.scopeBody();
        body.url = urlField.text.trim();
        view.runner.request("add", "POST", base + "/resources", body, qsTr("Resource added."), qsTr("Failed to add GitHub resource."));
    }

    Component.onCompleted: reload()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load GitHub resources.") }
    DnsLoader { id: settings; api: view.api; fallback: qsTr("Failed to load access mode.") }
    DnsLoader { id: employees; api: view.api; shape: "array" }
    DnsLoader { id: presets; api: view.api; shape: "array" }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "mode") {
                if (body)
                    settings.setValue(body);
                return;
            }
            if (key === "add") {
                urlField.text = "";
                appliesTo.reset();
            } else if (key === "seed") {
                const n = body ? body.added : 0;
                view.runner.showNotice(n === 0 ? qsTr("All default organizations were already present.")
                                       : n === 1 ? qsTr("Loaded 1 organization.") : qsTr("Loaded %1 organizations.").arg(n), "success");
            } else if (key === "permissions") {
                view.editingId = "";
            } else if (key === "remove") {
                removeDialog.finish();
            }
            list.load(view.base + "/resources", true);
        }
        function onFailed(key: string, message: string) {
            if (key === "mode" && view.settingsBefore)
                settings.setValue(view.settingsBefore);
            if (key === "remove")
                removeDialog.fail(message);
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 10

            Label { text: qsTr("GitHub Access Control"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }

            Pane {
                objectName: "accessMode"
                Layout.fillWidth: true
                background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 8 }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    Label { text: qsTr("Access mode"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    RowLayout {
                        visible: !settings.value
                        Label { text: qsTr("Loading access mode…"); color: Theme.textMuted; textFormat: Text.PlainText }
                        Button { flat: true; text: qsTr("retry"); onClicked: view.reload() }
                    }
                    Repeater {
                        model: settings.value ? [
                            ["blockUnapprovedResources", qsTr("Block all unapproved GitHub (default-deny)"), qsTr("Anything not on the approved list is blocked.")],
                            ["requireCompanyAccount", qsTr("Require a company GitHub account"), qsTr("Personal accounts are refused, even on approved repositories.")]
                        ] : []
                        delegate: RowLayout {
                            id: modeRow
                            required property var modelData
                            Switch {
                                objectName: "mode_" + modeRow.modelData[0]
                                checked: settings.value[modeRow.modelData[0]] === true
                                enabled: view.manage && !view.runner.busy
                                Accessible.name: modeRow.modelData[1]
                                onToggled: { checked = Qt.binding(() => settings.value[modeRow.modelData[0]] === true); view.flip(modeRow.modelData[0]); }
                            }
                            ColumnLayout {
                                Label { text: modeRow.modelData[1]; color: Theme.text; textFormat: Text.PlainText }
                                Label { text: modeRow.modelData[2]; color: Theme.textMuted; textFormat: Text.PlainText }
                            }
                        }
                    }
                }
            }

            RowLayout {
                visible: view.manage
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    TextField {
                        id: urlField
                        objectName: "urlField"
                        Layout.fillWidth: true
                        placeholderText: qsTr("GitHub URL")
                        Accessible.name: qsTr("GitHub URL")
                        onTextEdited: view.urlError = ""
                        onAccepted: view.add()
                    }
                    Label { objectName: "urlError"; visible: view.urlError !== ""; text: view.urlError; color: Theme.danger; textFormat: Text.PlainText }
                }
                DnsScopePicker { id: appliesTo; store: view.store; employees: employees.value ? employees.value : []; levels: [0, 4, 6]; startLevel: 0 }
                Button { objectName: "addResource"; text: qsTr("Add resource"); enabled: !view.runner.busy; onClicked: view.add() }
                Button {
                    text: qsTr("Load my organizations")
                    enabled: !view.runner.busy
                    onClicked: view.runner.request("seed", "POST", view.base + "/resources/seed-defaults", {}, "", qsTr("Failed to load default organizations."))
                }
            }
            Button { text: qsTr("Refresh"); onClicked: view.reload() }

            Label { visible: list.errorText !== ""; text: list.errorText; color: Theme.danger; textFormat: Text.PlainText }
            Label { visible: list.loaded && view.resources.length === 0; text: qsTr("No approved GitHub resources yet."); color: Theme.textMuted; textFormat: Text.PlainText }

            Repeater {
                model: view.resources
                delegate: ColumnLayout {
                    id: row
                    required property var modelData
                    readonly property string path: DnsText.gitHubPath(modelData)
                    readonly property bool isOrg: !modelData.repo
                    Layout.fillWidth: true
                    RowLayout {
                        Layout.fillWidth: true
                        Label { text: row.path; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 260; elide: Text.ElideRight }
                        Label { text: row.isOrg ? qsTr("Organization") : qsTr("Repository"); color: Theme.textMuted; textFormat: Text.PlainText; Layout.preferredWidth: 100 }
                        Label {
                            text: row.modelData.scopeLevel === 0 ? qsTr("Everyone")
                                  : row.modelData.scopeLabel ? row.modelData.scopeLabel : (row.modelData.scopeLevel === 4 ? "Employee" : "Vm")
                            color: Theme.textMuted; textFormat: Text.PlainText; Layout.preferredWidth: 140; elide: Text.ElideRight
                        }
                        Switch {
                            visible: view.manage
                            checked: row.modelData.enabled === true
                            text: row.modelData.enabled ? qsTr("Approved") : qsTr("Disabled")
                            enabled: !view.runner.busy
                            Accessible.name: (row.modelData.enabled ? qsTr("Disable ") : qsTr("Approve ")) + row.path
                            onToggled: {
                                checked = Qt.binding(() => row.modelData.enabled === true);
                                view.runner.request("toggle", "PATCH", view.base + "/resources/" + encodeURIComponent(row.modelData.id) + "/enabled",
                                                    { enabled: !row.modelData.enabled }, "", qsTr("Failed to update the resource."));
                            }
                        }
                        Label {
                            visible: !view.manage
                            text: row.modelData.enabled ? qsTr("Approved") : qsTr("Disabled")
                            color: row.modelData.enabled ? Theme.success : Theme.textMuted
                            textFormat: Text.PlainText
                        }
                        Label { text: DnsText.gitHubPermissionText(row.modelData); color: Theme.textMuted; textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight }
                        ToolButton {
                            visible: view.manage
                            text: qsTr("Edit")
                            enabled: view.editingId === "" || view.editingId === row.modelData.id
                            ToolTip.visible: hovered
                            ToolTip.text: view.editingId !== "" && view.editingId !== row.modelData.id ? qsTr("Finish editing the open row first") : qsTr("Edit permissions")
                            Accessible.name: qsTr("Edit permissions")
                            onClicked: view.startEditing(row.modelData)
                        }
                        ToolButton {
                            visible: view.manage
                            text: qsTr("Remove")
                            Accessible.name: qsTr("Remove %1").arg(row.path)
                            onClicked: {
                                removeDialog.resourceId = row.modelData.id;
                                removeDialog.subject = row.path;
                                removeDialog.explanation = row.modelData.scopeLevel === 0 ? qsTr("Approved for everyone")
                                    : row.modelData.scopeLabel ? row.modelData.scopeLabel : (row.modelData.scopeLevel === 4 ? "Employee" : "Vm");
                                removeDialog.open();
                            }
                        }
                    }
                    Pane {
                        objectName: "editRow"
                        visible: view.editingId === row.modelData.id
                        Layout.fillWidth: true
                        background: Rectangle { color: Theme.surfaceRaised; border.color: Theme.border; radius: 8 }
                        ColumnLayout {
                            anchors.left: parent.left
                            anchors.right: parent.right
                            Label { text: qsTr("Edit permissions — %1").arg(row.path); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                            RowLayout {
                                Label { text: qsTr("Presets:"); color: Theme.textMuted; textFormat: Text.PlainText }
                                Repeater {
                                    model: presets.value ? presets.value : []
                                    delegate: Button {
                                        required property var modelData
                                        text: modelData.name
                                        flat: true
                                        ToolTip.visible: hovered
                                        ToolTip.text: modelData.description || ""
                                        onClicked: view.form = Object.assign({}, modelData.permissions)
                                    }
                                }
                            }
                            Flow {
                                Layout.fillWidth: true
                                Repeater {
                                    model: view.permissionFields.concat(row.isOrg ? [["autoAllowNewRepos", "", qsTr("Auto-allow new repos in this org")]] : [])
                                    delegate: CheckBox {
                                        required property var modelData
                                        text: modelData[2]
                                        checked: view.form[modelData[0]] === true
                                        onToggled: { const f = Object.assign({}, view.form); f[modelData[0]] = checked; view.form = f; }
                                    }
                                }
                            }
                            RowLayout {
                                Button {
                                    objectName: "savePermissions"
                                    text: qsTr("Save permissions")
                                    enabled: !view.runner.busy
                                    onClicked: view.runner.request("permissions", "PUT", view.base + "/resources/" + encodeURIComponent(row.modelData.id) + "/permissions",
                                                                   view.form, qsTr("Permissions saved."), qsTr("Failed to update permissions."))
                                }
                                Button { text: qsTr("Cancel"); flat: true; onClicked: view.editingId = "" }
                            }
                        }
                    }
                }
            }
        }
    }

    ActionConfirmDialog {
        id: removeDialog
        property string resourceId: ""
        title: qsTr("Remove from the approved list")
        confirmLabel: qsTr("Remove")
        busyLabel: qsTr("Removing…")
        tone: "danger"
        onConfirmed: view.runner.request("remove", "DELETE", view.base + "/resources/" + encodeURIComponent(resourceId), null,
                                         qsTr("Resource removed."), qsTr("Failed to remove the resource."))
    }
}
