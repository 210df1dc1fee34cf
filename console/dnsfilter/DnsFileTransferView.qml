pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "File Transfer & DLP": the organisation's size cap and file-type rule, overrides, and the known
// file-sharing sites from the denylist.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManageDlp")
    readonly property string base: "/api/korvanedns/dlp/policies"
    readonly property var defaultBlocked: ["exe", "msi", "dll", "com", "cpl", "sys", "scr", "bat", "cmd", "ps1", "psm1", "vbs", "js", "sh", "wsf", "hta"]
    readonly property var defaultAllowed: ["pdf", "doc", "docx", "jpg", "jpeg", "png", "webp", "xlsx", "pptx", "csv", "txt", "rtf"]
    readonly property var sharingGroups: ["File-transfer services", "Consumer cloud storage",
                                          "Data-drop / temporary-file / anonymous-share services", "Google file-sharing surfaces"]
    readonly property var policies: list.value ? list.value : []
    readonly property var organisation: policies.find(p => p.scopeLevel === 0)
    readonly property var overrides: policies.filter(p => p.scopeLevel !== 0)
    readonly property var denyEntries: deny.value ? deny.value : []

    // Read from the answer itself: the `organisation` binding may not have caught up when this runs.
    function fillOrganisation() {
        const p = (list.value ? list.value : []).find(policy => policy.scopeLevel === 0);
        orgCap.text = DnsText.megabytesFromBytes(p ? p.maxBytes : 1073741824);
        orgMode.currentIndex = p && p.listMode === "Allow" ? 1 : 0;
        orgBlocked.text = (p && p.blockedExtensions ? p.blockedExtensions : defaultBlocked).join(", ");
        orgAllowed.text = (p && p.allowedExtensions ? p.allowedExtensions : defaultAllowed).join(", ");
    }
    function reload() {
        list.load(base, list.loaded);
        employees.load("/api/korvanedns/policies/assignable-employees", true);
        deny.load("/api/korvanedns/lists/deny", true);
    }
    function typesText(p) {
        if (p.listMode === "Allow")
            return "Allows only " + (p.allowedExtensions || defaultAllowed).join(", ");
        const blocked = p.blockedExtensions || defaultBlocked;
        return "Blocks " + (blocked.length === 0 ? "no type" : blocked.join(", "));
    }

    Component.onCompleted: reload()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load the file-transfer policy."); onFinished: if (loaded) view.fillOrganisation() }
    DnsLoader { id: employees; api: view.api; shape: "array" }
    DnsLoader { id: deny; api: view.api; shape: "array"; fallback: qsTr("Failed to load the list.") }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "removeOverride")
                removeDialog.finish();
            if (key === "addOverride")
                overridePicker.reset();
            list.load(view.base, true);
        }
        function onFailed(key: string, message: string) { if (key === "removeOverride") removeDialog.fail(message); }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 10
            Label { text: qsTr("File Transfer & DLP"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
            Label { visible: list.errorText !== ""; text: list.errorText; color: Theme.danger; textFormat: Text.PlainText }

            Pane {
                objectName: "organisationCard"
                Layout.fillWidth: true
                background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 8 }
                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    Label { text: qsTr("Organization default"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    RowLayout {
                        Label { text: qsTr("Maximum size (MB)"); color: Theme.text; textFormat: Text.PlainText }
                        TextField { id: orgCap; objectName: "orgCap"; enabled: view.manage; Accessible.name: qsTr("Maximum size (MB)"); inputMethodHints: Qt.ImhFormattedNumbersOnly }
                    }
                    RowLayout {
                        Label { text: qsTr("File types"); color: Theme.text; textFormat: Text.PlainText }
                        ComboBox {
                            id: orgMode
                            objectName: "orgMode"
                            enabled: view.manage
                            Accessible.name: qsTr("File types")
                            Layout.preferredWidth: 420
                            model: [qsTr("Block these types — everything else may be sent"), qsTr("Allow only these types — everything else is blocked")]
                        }
                    }
                    Label { text: orgMode.currentIndex === 0 ? qsTr("Blocked file types") : qsTr("Allowed file types"); color: Theme.text; textFormat: Text.PlainText }
                    TextArea { id: orgBlocked; objectName: "orgBlocked"; visible: orgMode.currentIndex === 0; enabled: view.manage; Layout.fillWidth: true; wrapMode: TextEdit.Wrap; Accessible.name: qsTr("Blocked file types") }
                    TextArea { id: orgAllowed; objectName: "orgAllowed"; visible: orgMode.currentIndex === 1; enabled: view.manage; Layout.fillWidth: true; wrapMode: TextEdit.Wrap; Accessible.name: qsTr("Allowed file types") }
                    Label {
                        text: orgMode.currentIndex === 0 ? qsTr("Every other type may be sent. Programs are recognised by their content even when renamed.")
                                                         : qsTr("Anything else is blocked, as are executables and scripts.")
                        color: Theme.textMuted; textFormat: Text.PlainText; wrapMode: Text.Wrap; Layout.fillWidth: true
                    }
                    Button {
                        objectName: "saveOrganisation"
                        visible: view.manage
                        text: qsTr("Save")
                        enabled: !view.runner.busy
                        onClicked: {
                            const capError = DnsText.capError(orgCap.text);
                            if (capError !== "") {
                                view.runner.showNotice(capError, "error");
                                return;
                            }
                            view.runner.request("saveOrganisation", "PUT", view.base, {
                                maxBytes: DnsText.capBytes(orgCap.text), listMode: orgMode.currentIndex === 0 ? "Block" : "Allow",
                                allowedExtensions: DnsText.parseTypeList(orgAllowed.text), blockedExtensions: DnsText.parseTypeList(orgBlocked.text),
                                scopeLevel: 0 }, qsTr("Saved."), qsTr("Failed to save the file-transfer policy."));
                        }
                    }
                }
            }

            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                textFormat: Text.StyledText
                color: Theme.text
                text: "<b>" + qsTr("Zip and other archive files") + "</b>" + qsTr(" (zip, rar, 7z, tar, gz…, recognised by content even when renamed) are never sent without an administrator's approval. The upload is stopped, you are notified in the bell, and once you approve, exactly that file may be sent once. Approve or deny on the computer's Transfers tab.")
            }

            Label { text: qsTr("Per-employee / per-machine overrides"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
            Label { visible: view.overrides.length === 0; text: qsTr("No overrides — every machine follows the organization default."); color: Theme.textMuted; textFormat: Text.PlainText }
            Repeater {
                model: view.overrides
                delegate: RowLayout {
                    id: overrideRow
                    required property var modelData
                    readonly property string label: modelData.scopeLabel ? modelData.scopeLabel : (modelData.scopeLevel === 4 ? "Employee" : "Vm")
                    Label { text: overrideRow.label; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 200 }
                    Label { text: DnsText.megabytesFromBytes(overrideRow.modelData.maxBytes) + " MB"; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 90 }
                    Label { text: view.typesText(overrideRow.modelData); color: Theme.textMuted; textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight }
                    Button {
                        visible: view.manage
                        flat: true
                        text: qsTr("Remove")
                        onClicked: { removeDialog.policyId = overrideRow.modelData.id; removeDialog.subject = overrideRow.label; removeDialog.open(); }
                    }
                }
            }
            RowLayout {
                visible: view.manage
                Layout.fillWidth: true
                DnsScopePicker { id: overridePicker; store: view.store; employees: employees.value ? employees.value : []; levels: [6, 4]; startLevel: 6 }
                TextField { id: overrideCap; text: "1024"; Accessible.name: qsTr("Cap (MB)"); placeholderText: qsTr("Cap (MB)"); Layout.preferredWidth: 80 }
                ComboBox { id: overrideMode; Accessible.name: qsTr("File types"); model: [qsTr("Block these"), qsTr("Allow only these")] }
                TextField {
                    id: overrideTypes
                    Layout.fillWidth: true
                    Accessible.name: overrideMode.currentIndex === 0 ? qsTr("Blocked types") : qsTr("Allowed types")
                    placeholderText: Accessible.name
                    text: (overrideMode.currentIndex === 0 ? view.defaultBlocked : view.defaultAllowed).join(", ")
                }
                Button {
                    text: qsTr("Add override")
                    enabled: overridePicker.ready && DnsText.capError(overrideCap.text) === "" && !view.runner.busy
                    onClicked: {
                        const body = overridePicker.scopeBody();
                        const types = DnsText.parseTypeList(overrideTypes.text);
                        body.maxBytes = DnsText.capBytes(overrideCap.text);
                        body.listMode = overrideMode.currentIndex === 0 ? "Block" : "Allow";
                        body.blockedExtensions = overrideMode.currentIndex === 0 ? types : view.defaultBlocked;
                        body.allowedExtensions = overrideMode.currentIndex === 1 ? types : view.defaultAllowed;
                        view.runner.request("addOverride", "PUT", view.base, body, qsTr("Override added."), qsTr("Failed to save the file-transfer policy."));
                    }
                }
            }

            Label { text: qsTr("Known file-sharing & cloud-storage sites"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
            // A failed read of the denylist says so rather than pretending the list is empty.
            Label { objectName: "sitesError"; visible: deny.errorText !== ""; text: deny.errorText; color: Theme.danger; textFormat: Text.PlainText }
            Label {
                objectName: "sitesEmpty"
                visible: deny.loaded && deny.errorText === "" && view.denyEntries.filter(e => view.sharingGroups.indexOf(e.group) >= 0).length === 0
                text: qsTr("None loaded yet.")
                color: Theme.textMuted
                textFormat: Text.PlainText
            }
            Repeater {
                model: view.sharingGroups
                delegate: ColumnLayout {
                    id: groupBlock
                    required property string modelData
                    readonly property var entries: view.denyEntries.filter(e => e.group === groupBlock.modelData)
                    visible: entries.length > 0
                    Label { text: groupBlock.modelData; color: Theme.textMuted; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    Flow {
                        Layout.fillWidth: true
                        spacing: 10
                        Repeater {
                            model: groupBlock.entries
                            delegate: Label {
                                required property var modelData
                                text: modelData.display
                                color: modelData.enabled ? Theme.danger : Theme.textMuted
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
        }
    }

    ActionConfirmDialog {
        id: removeDialog
        property string policyId: ""
        title: qsTr("Remove override")
        explanation: qsTr("It falls back to the organization default.")
        confirmLabel: qsTr("Remove")
        busyLabel: qsTr("Removing…")
        tone: "danger"
        onConfirmed: view.runner.request("removeOverride", "DELETE", view.base + "/" + encodeURIComponent(policyId), null, qsTr("Override removed."), qsTr("Failed to clear the override."))
    }
}
