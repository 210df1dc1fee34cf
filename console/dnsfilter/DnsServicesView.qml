pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Websites & Apps": the catalogue's services as seen from the viewing scope, with switches, details,
// bulk rules, custom services and loading the default catalogue.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManagePolicy")
    readonly property var services: list.value ? list.value : []
    readonly property var shown: services.filter(s => DnsText.serviceMatches(s, search.text))
    readonly property int blockedCount: services.filter(s => s.effective && s.effective.blocked).length
    property var selected: ({})
    readonly property int selectedCount: Object.keys(selected).length
    property string expandedKey: ""
    property bool adding: false
    readonly property string catalog: "/api/korvanedns/catalog"

    function reload() {
        const query = scope.vmId !== "" ? "?vmId=" + encodeURIComponent(scope.vmId) : "";
        list.load(catalog + "/services" + query, list.loaded);
        categories.load(catalog + "/categories" + query, true);
    }
    function scopeBody(body) {
        body.scopeLevel = scope.vmId !== "" ? 6 : 0;
        if (scope.vmId !== "") {
            body.scopeSubjectId = scope.vmId;
            body.scopeLabel = scope.workstationLabel;
        }
        return body;
    }
    function forWhom() { return scope.vmId !== "" ? " for " + scope.employee : " for everyone"; }
    function toggleSelected(key) {
        const next = Object.assign({}, selected);
        if (next[key]) delete next[key]; else next[key] = true;
        selected = next;
    }

    Component.onCompleted: reload()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load services.") }
    DnsLoader { id: categories; api: view.api; shape: "array"; fallback: qsTr("Failed to load categories.") }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "bulk") {
                view.selected = ({});
                view.runner.showNotice(DnsText.bulkNotice(body ? body.applied : 0, body && body.errors ? body.errors.length : 0,
                                                          bulkAction.block), "success");
            } else if (key === "seed") {
                const s = body ? body.servicesAdded : 0, c = body ? body.categoriesAdded : 0;
                view.runner.showNotice(s === 0 && c === 0 ? qsTr("The catalog is already loaded — nothing added.")
                                       : qsTr("Catalog loaded: %1 categories, %2 services added.").arg(c).arg(s), "success");
            } else if (key === "add") {
                view.adding = false;
                newName.text = ""; newDomains.text = ""; newCategory.currentIndex = 0; newRisk.currentIndex = 0;
            } else if (key === "remove") {
                removeDialog.finish();
            }
            view.reload();
        }
        function onFailed(key: string, message: string) { if (key === "remove") removeDialog.fail(message); }
    }
    QtObject { id: bulkAction; property bool block: true }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Label { text: qsTr("Websites & Apps"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
            Label {
                objectName: "counts"
                visible: list.loaded
                text: qsTr("%1 blocked · %2 in catalog").arg(view.blockedCount).arg(view.services.length)
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField { id: search; objectName: "search"; Layout.fillWidth: true; placeholderText: qsTr("Search services, categories or domains…"); Accessible.name: qsTr("Search services") }
            DnsViewingScope {
                id: scope
                store: view.store
                onVmIdChanged: { view.selected = ({}); view.reload(); }
            }
            Button {
                objectName: "seedCatalog"
                visible: view.manage
                text: qsTr("Load default catalog")
                enabled: !view.runner.busy
                onClicked: view.runner.request("seed", "POST", view.catalog + "/seed-defaults", {}, "", qsTr("Could not load the catalog."))
            }
            Button { objectName: "addService"; visible: view.manage; text: qsTr("Add service"); onClicked: view.adding = !view.adding }
            Button { text: qsTr("Refresh"); onClicked: view.reload() }
        }

        GridLayout {
            objectName: "addForm"
            visible: view.adding && view.manage
            columns: 2
            Layout.fillWidth: true
            TextField { id: newName; objectName: "newServiceName"; Layout.fillWidth: true; placeholderText: qsTr("Name"); Accessible.name: qsTr("Name") }
            ComboBox {
                id: newCategory
                objectName: "newServiceCategory"
                Accessible.name: qsTr("Category")
                readonly property var options: categories.value ? categories.value : []
                model: [qsTr("Choose…"), ...options.map(c => c.name)]
            }
            ColumnLayout {
                Layout.fillWidth: true
                TextArea { id: newDomains; objectName: "newServiceDomains"; Layout.fillWidth: true; placeholderText: qsTr("Domains"); Accessible.name: qsTr("Domains") }
                Label { text: qsTr("Comma or newline separated"); color: Theme.textMuted; textFormat: Text.PlainText }
            }
            ComboBox { id: newRisk; Accessible.name: qsTr("Risk"); model: ["Low", "Medium", "High"] }
            Button {
                objectName: "saveService"
                text: qsTr("Save")
                enabled: newName.text.trim() !== "" && newCategory.currentIndex > 0 && DnsText.parseDomainList(newDomains.text).length > 0 && !view.runner.busy
                onClicked: view.runner.request("add", "PUT", view.catalog + "/services",
                                               { name: newName.text.trim(), categoryKey: newCategory.options[newCategory.currentIndex - 1].key,
                                                 domains: DnsText.parseDomainList(newDomains.text), risk: newRisk.currentText },
                                               qsTr("%1 added to the catalog.").arg(newName.text.trim()), qsTr("Failed to save the service."))
            }
        }

        SelectionBar {
            objectName: "selectionBar"
            count: view.selectedCount
            noun: view.selectedCount === 1 ? qsTr("service") : qsTr("services")
            onClearRequested: view.selected = ({})
            Button {
                text: qsTr("Block selected")
                enabled: !view.runner.busy
                onClicked: { bulkAction.block = true; view.runner.request("bulk", "PUT", view.catalog + "/rules/bulk",
                    view.scopeBody({ targetKind: "Service", targetKeys: Object.keys(view.selected), action: "Block" }), "", qsTr("Failed to apply the rules.")); }
            }
            Button {
                text: qsTr("Allow selected")
                enabled: !view.runner.busy
                onClicked: { bulkAction.block = false; view.runner.request("bulk", "PUT", view.catalog + "/rules/bulk",
                    view.scopeBody({ targetKind: "Service", targetKeys: Object.keys(view.selected), action: "Allow" }), "", qsTr("Failed to apply the rules.")); }
            }
        }

        Label { visible: list.errorText !== ""; text: list.errorText; color: Theme.danger; textFormat: Text.PlainText }
        BusyIndicator { visible: list.loading && !list.loaded; running: visible }
        Label {
            objectName: "emptyText"
            visible: list.loaded && view.shown.length === 0
            text: view.services.length === 0 ? qsTr("The catalog is empty.") : qsTr("No services match.")
            color: Theme.textMuted
            textFormat: Text.PlainText
        }

        ListView {
            id: table
            objectName: "table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.shown
            spacing: 2
            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property bool blocked: modelData.effective && modelData.effective.blocked
                readonly property var scopeRule: DnsText.ruleAtScope(modelData.rules || [], scope.vmId)
                width: table.width
                height: column.implicitHeight + 8
                color: blocked ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.08) : "transparent"
                ColumnLayout {
                    id: column
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    RowLayout {
                        Layout.fillWidth: true
                        CheckBox {
                            visible: view.manage
                            checked: view.selected[row.modelData.key] === true
                            Accessible.name: qsTr("Select %1").arg(row.modelData.name)
                            onToggled: view.toggleSelected(row.modelData.key)
                        }
                        ColumnLayout {
                            Layout.preferredWidth: 260
                            RowLayout {
                                Label { text: row.modelData.name; color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                                Label { visible: row.modelData.isCustom === true; text: "CUSTOM"; color: Theme.info; font.pixelSize: 11; textFormat: Text.PlainText }
                            }
                            Label { text: DnsText.domainPreview(row.modelData.domains || []); color: Theme.textMuted; textFormat: Text.PlainText; elide: Text.ElideRight; Layout.fillWidth: true }
                        }
                        ColumnLayout {
                            Layout.preferredWidth: 160
                            Label { text: row.modelData.categoryName; color: Theme.text; textFormat: Text.PlainText }
                            Label {
                                text: String(row.modelData.risk).toUpperCase()
                                color: row.modelData.risk === "High" ? Theme.danger : row.modelData.risk === "Medium" ? Theme.warning : Theme.textMuted
                                font.pixelSize: 11
                                textFormat: Text.PlainText
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: row.modelData.effective ? row.modelData.effective.explanation : ""
                            color: row.modelData.effective && row.modelData.effective.hasConflict ? Theme.warning : Theme.textMuted
                            font.weight: row.modelData.effective && row.modelData.effective.hasConflict ? Font.DemiBold : Font.Normal
                            wrapMode: Text.Wrap
                            textFormat: Text.PlainText
                        }
                        Switch {
                            checked: row.blocked
                            enabled: view.manage && !view.runner.busy
                            text: row.blocked ? "BLOCKED" : "ALLOWED"
                            Accessible.name: (row.blocked ? qsTr("Allow ") : qsTr("Block ")) + row.modelData.name
                            onToggled: {
                                const block = !row.blocked;
                                checked = Qt.binding(() => row.blocked);
                                view.runner.request("flip", "PUT", view.catalog + "/rules",
                                                    view.scopeBody({ targetKind: "Service", targetKey: row.modelData.key, action: block ? "Block" : "Allow" }),
                                                    row.modelData.name + (block ? " is now BLOCKED" : " is now ALLOWED") + view.forWhom() + ".",
                                                    qsTr("Failed to save the rule."));
                            }
                        }
                        ToolButton {
                            text: view.expandedKey === row.modelData.key ? "▾" : "▸"
                            Accessible.name: (view.expandedKey === row.modelData.key ? qsTr("Hide details for ") : qsTr("Show details for ")) + row.modelData.name
                            onClicked: view.expandedKey = view.expandedKey === row.modelData.key ? "" : row.modelData.key
                        }
                    }
                    ColumnLayout {
                        visible: view.expandedKey === row.modelData.key
                        Layout.leftMargin: 40
                        Layout.fillWidth: true
                        Label { visible: !!row.modelData.description; text: row.modelData.description || ""; color: Theme.text; textFormat: Text.PlainText; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        Label { text: qsTr("Domains:") + " " + (row.modelData.domains || []).join(", "); color: Theme.textMuted; textFormat: Text.PlainText; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        Label { visible: (row.modelData.apiDomains || []).length > 0; text: qsTr("API:") + " " + (row.modelData.apiDomains || []).join(", "); color: Theme.textMuted; textFormat: Text.PlainText }
                        Label { visible: (row.modelData.cdnDomains || []).length > 0; text: qsTr("CDN (may be shared):") + " " + (row.modelData.cdnDomains || []).join(", "); color: Theme.textMuted; textFormat: Text.PlainText }
                        Label { visible: (row.modelData.executables || []).length > 0; text: qsTr("Apps:") + " " + (row.modelData.executables || []).join(", "); color: Theme.textMuted; textFormat: Text.PlainText }
                        Label {
                            text: qsTr("Enforcement:") + " " + (row.modelData.enforcementMethods || []).join(" + ") + " · " + qsTr("Classification:") + " " + (row.modelData.classification || "")
                            color: Theme.textMuted; textFormat: Text.PlainText
                        }
                        Label { visible: (row.modelData.rules || []).length > 0; text: qsTr("Rules:") + " " + DnsText.rulesText(row.modelData.rules || []); color: Theme.textMuted; textFormat: Text.PlainText; wrapMode: Text.Wrap; Layout.fillWidth: true }
                        RowLayout {
                            visible: view.manage
                            Button {
                                visible: row.scopeRule.id !== undefined
                                flat: true
                                text: scope.vmId !== "" ? qsTr("Clear the machine rule (inherit)") : qsTr("Clear the organization rule (inherit)")
                                enabled: !view.runner.busy
                                onClicked: view.runner.request("clear", "DELETE", view.catalog + "/rules/" + encodeURIComponent(row.scopeRule.id), null,
                                                               qsTr("%1: rule cleared — back to inherited state.").arg(row.modelData.name), qsTr("Failed to clear the rule."))
                            }
                            Button {
                                visible: row.modelData.isCustom === true
                                flat: true
                                text: qsTr("Remove from catalog")
                                onClicked: { removeDialog.key = row.modelData.key; removeDialog.subject = row.modelData.name; removeDialog.open(); }
                            }
                        }
                    }
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }

    ActionConfirmDialog {
        id: removeDialog
        property string key: ""
        title: qsTr("Remove from the catalog")
        explanation: qsTr("Its rules are removed with it.")
        confirmLabel: qsTr("Remove")
        busyLabel: qsTr("Removing…")
        tone: "danger"
        onConfirmed: view.runner.request("remove", "DELETE", view.catalog + "/services/" + encodeURIComponent(key), null,
                                         qsTr("%1 removed from the catalog.").arg(subject), qsTr("Failed to remove the service."))
    }
}
