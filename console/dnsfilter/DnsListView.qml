pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// The denylist or the allowlist: counts, the add form with its high-risk panel, bulk import, the
// filtered table grouped by heading.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner
    property string kind: "deny"

    readonly property bool isAllow: kind === "allow"
    readonly property bool manage: capabilities.loaded
        && capabilities.has(isAllow ? "KorvaneDnsManageAllowlist" : "KorvaneDnsManageDenylist")
    // The entry the high-risk panel would add once acknowledged.
    property var pendingEntry: null
    property var pendingAssessment: null
    property string domainError: ""
    property bool importing: false

    function submit(acknowledge) {
        const domain = acknowledge ? pendingEntry.domain : domainField.text;
        if (!acknowledge && domain.trim() === "") {
            domainError = isAllow ? qsTr("Type a domain to allow first — e.g. staging.partner.example")
                                  : qsTr("Type a domain to block first — e.g. example.com or *.example.com");
            view.runner.showNotice(domainError, "error");
            return;
        }
        const entry = acknowledge ? pendingEntry
                                  : { domain: domain, reason: reasonField.text, vmId: appliesTo.subjectId,
                                      label: appliesTo.subjectId !== "" ? appliesTo.employeeLabel() : "",
                                      expires: DnsText.localInputToUtc(expiresField.text) };
        pendingEntry = entry;
        entries.add(entry.domain, entry.reason, entry.vmId, entry.label, entry.expires, acknowledge);
    }

    Component.onCompleted: entries.reload()

    DnsListModel {
        id: entries
        objectName: "listModel"
        api: view.api
        runner: view.runner
        kind: view.kind
        filterText: filterField.text
        onAcknowledgementNeeded: assessment => {
            view.pendingAssessment = assessment;
        }
        onAdded: {
            view.pendingAssessment = null;
            view.pendingEntry = null;
            domainField.text = "";
            reasonField.text = "";
            expiresField.text = "";
        }
        onImported: {
            view.importing = false;
            importArea.text = "";
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        RowLayout {
            Label {
                text: view.isAllow ? qsTr("Allowlist") : qsTr("Denylist")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "counts"
                text: qsTr("%1 active · %2 total").arg(Format.count(entries.active)).arg(Format.count(entries.total))
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        // Add form.
        GridLayout {
            visible: view.manage
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 8
            rowSpacing: 6
            TextField {
                id: domainField
                objectName: "domainField"
                Layout.fillWidth: true
                placeholderText: qsTr("Domain")
                Accessible.name: qsTr("Domain")
                onTextEdited: {
                    view.domainError = "";
                    // The panel acknowledges exactly the entry it assessed.
                    view.pendingAssessment = null;
                    entries.domainEdited(text);
                }
                onAccepted: view.submit(false)
            }
            TextField { id: reasonField; objectName: "reasonField"; Layout.fillWidth: true; placeholderText: qsTr("Reason"); Accessible.name: qsTr("Reason") }
            Label {
                objectName: "domainError"
                visible: view.domainError !== ""
                text: view.domainError
                color: Theme.danger
                textFormat: Text.PlainText
                Layout.columnSpan: 2
            }
            RowLayout {
                Layout.columnSpan: 2
                Label { text: qsTr("Applies to"); color: Theme.textMuted; textFormat: Text.PlainText }
                ComboBox {
                    id: everyoneBox
                    objectName: "appliesToLevel"
                    Accessible.name: qsTr("Applies to")
                    model: [qsTr("Everyone (whole organization)"), qsTr("One machine")]
                    onActivated: index => { if (index === 0) { appliesTo.subjectId = ""; appliesTo.currentId = ""; } }
                }
                WorkstationPicker {
                    id: appliesTo
                    objectName: "appliesToMachine"
                    property string subjectId: ""
                    function employeeLabel() {
                        return DnsText.employeeName(view.store, subjectId) + " · " + DnsText.machineName(view.store, subjectId);
                    }
                    visible: everyoneBox.currentIndex === 1
                    store: view.store
                    placeholderText: qsTr("Select machine…")
                    onChosen: (workstationId, chosenLabel) => subjectId = workstationId
                }
                TextField {
                    id: expiresField
                    objectName: "expiresField"
                    placeholderText: qsTr("Expires (YYYY-MM-DD HH:MM)")
                    Accessible.name: qsTr("Expires")
                }
                Button {
                    objectName: "addButton"
                    text: view.isAllow ? qsTr("Allow") : qsTr("Block")
                    highlighted: true
                    enabled: !view.runner.busy
                    onClicked: view.submit(false)
                }
                Button {
                    objectName: "importToggle"
                    text: qsTr("Bulk import")
                    flat: true
                    onClicked: view.importing = !view.importing
                }
            }
            Label {
                objectName: "assessmentLine"
                visible: view.isAllow && entries.assessmentLine !== "" && !view.pendingAssessment
                text: entries.assessmentLine
                color: Theme.warning
                textFormat: Text.PlainText
                Layout.columnSpan: 2
            }
        }

        // High-risk panel.
        Pane {
            objectName: "riskPanel"
            visible: view.pendingAssessment !== null
            Layout.fillWidth: true
            background: Rectangle { color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.1); border.color: Theme.danger; radius: 8 }
            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                Label { text: qsTr("This allow reopens a high-risk block"); color: Theme.danger; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                Repeater {
                    model: view.pendingAssessment ? view.pendingAssessment.bypasses : []
                    delegate: RowLayout {
                        id: bypass
                        required property var modelData
                        Label {
                            text: (bypass.modelData.includeSubdomains ? "*." : "") + bypass.modelData.domain + (bypass.modelData.group ? " — " + bypass.modelData.group : "")
                            color: Theme.text
                            textFormat: Text.PlainText
                        }
                        Label { visible: bypass.modelData.highRisk === true; text: "HIGH RISK"; color: Theme.danger; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    }
                }
                RowLayout {
                    Button {
                        objectName: "acknowledge"
                        text: qsTr("I understand — allow it anyway")
                        enabled: !view.runner.busy
                        onClicked: view.submit(true)
                    }
                    Button { text: qsTr("Cancel"); flat: true; onClicked: view.pendingAssessment = null }
                }
            }
        }

        // Bulk import.
        ColumnLayout {
            objectName: "importPane"
            visible: view.importing && view.manage
            Layout.fillWidth: true
            Label { text: qsTr("Domains to import"); color: Theme.text; textFormat: Text.PlainText }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: 160
                TextArea {
                    id: importArea
                    objectName: "importArea"
                    Accessible.name: qsTr("Domains to import")
                    // Unwrapped, so 100,000 pasted lines stay responsive.
                    wrapMode: TextEdit.NoWrap
                }
            }
            Label {
                text: qsTr("One per line, or <code>domain,reason</code>. <code>#</code> comments are ignored.")
                textFormat: Text.StyledText
                color: Theme.textMuted
            }
            RowLayout {
                Button {
                    objectName: "importButton"
                    text: qsTr("Import")
                    enabled: importArea.text.trim() !== "" && !view.runner.busy
                    onClicked: entries.importText(importArea.text, reasonField.text)
                }
                Button { text: qsTr("Cancel"); flat: true; onClicked: view.importing = false }
            }
        }

        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: filterField
                objectName: "filterField"
                Layout.fillWidth: true
                placeholderText: qsTr("Filter rules…")
                Accessible.name: qsTr("Filter rules")
            }
            Button { text: qsTr("Refresh"); onClicked: entries.reload() }
        }

        Label { visible: entries.errorText !== ""; text: entries.errorText; color: Theme.danger; textFormat: Text.PlainText }
        BusyIndicator { visible: entries.loading; running: visible }
        Label {
            objectName: "emptyText"
            visible: entries.loaded && entries.count === 0
            text: entries.total > 0 ? qsTr("No rules match the filter.") : view.isAllow ? qsTr("No exceptions yet.") : qsTr("No deny rules yet.")
            color: Theme.textMuted
            textFormat: Text.PlainText
        }

        ListView {
            id: table
            objectName: "table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: entries
            reuseItems: true
            delegate: ColumnLayout {
                id: row
                required property string group
                required property bool groupStart
                required property string entryId
                required property string display
                required property string scopeText
                required property bool entryEnabled
                required property string sourceTag
                required property string reason
                required property string expiryText
                required property bool expired
                width: table.width
                spacing: 2
                Label {
                    visible: row.groupStart
                    text: row.group
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.weight: Font.DemiBold
                    topPadding: 8
                    bottomPadding: 4
                }
                RowLayout {
                Layout.fillWidth: true
                spacing: 10
                Switch {
                    visible: view.manage
                    checked: row.entryEnabled
                    enabled: !view.runner.busy
                    Accessible.name: (row.entryEnabled ? qsTr("Disable ") : qsTr("Enable ")) + row.display
                    onToggled: { checked = Qt.binding(() => row.entryEnabled); entries.setEnabled(row.entryId, !row.entryEnabled); }
                }
                Label {
                    visible: !view.manage
                    text: row.entryEnabled ? "●" : "○"
                    color: row.entryEnabled ? Theme.success : Theme.textMuted
                    ToolTip.text: row.entryEnabled ? qsTr("Enabled") : qsTr("Disabled")
                    Accessible.name: row.entryEnabled ? qsTr("Enabled") : qsTr("Disabled")
                }
                Label { text: row.display; color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 240; elide: Text.ElideRight }
                Label { visible: row.sourceTag !== ""; text: row.sourceTag; color: Theme.info; font.pixelSize: 11; textFormat: Text.PlainText }
                Label { text: row.scopeText; color: Theme.textMuted; textFormat: Text.PlainText; Layout.preferredWidth: 180; elide: Text.ElideRight }
                Label { text: row.reason !== "" ? row.reason : "—"; color: Theme.textMuted; textFormat: Text.PlainText; Layout.fillWidth: true; elide: Text.ElideRight }
                Label { visible: row.expiryText !== ""; text: row.expiryText; color: row.expired ? Theme.danger : Theme.textMuted; textFormat: Text.PlainText }
                ToolButton {
                    visible: view.manage
                    text: qsTr("Remove")
                    enabled: !view.runner.busy
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Remove rule")
                    Accessible.name: qsTr("Remove %1").arg(row.display)
                    onClicked: {
                        removeDialog.entryId = row.entryId;
                        removeDialog.subject = row.display;
                        removeDialog.explanation = row.scopeText + (row.reason !== "" ? " · " + row.reason : "");
                        removeDialog.open();
                    }
                }
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }

    ActionConfirmDialog {
        id: removeDialog
        objectName: "removeDialog"
        property string entryId: ""
        title: view.isAllow ? qsTr("Remove from the allowlist") : qsTr("Remove from the denylist")
        confirmLabel: qsTr("Remove")
        busyLabel: qsTr("Removing…")
        tone: "danger"
        onConfirmed: entries.remove(entryId)
        Connections {
            target: entries
            function onRemoved() { removeDialog.finish(); }
        }
        Connections {
            target: view.runner
            function onFailed(key: string, message: string) { if (key === "remove" && removeDialog.opened) removeDialog.fail(message); }
        }
    }
}
