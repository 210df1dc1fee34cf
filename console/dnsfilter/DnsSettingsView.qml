pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Settings": module state (shown only), the incident severity policy and event retention.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManageSettings")
    readonly property var severities: ["Informational", "Low", "Medium", "High", "Critical"]
    // The edited copy of the severity policy.
    property var edited: null
    readonly property var incidentKinds: edited ? Object.keys(edited.byIncident || {}).sort((a, b) =>
        DnsText.incidentLabel(a).localeCompare(DnsText.incidentLabel(b))) : []
    property int retentionDays: retention.value ? retention.value.days : 0

    function load() {
        status.load("/api/korvanedns/status");
        severity.load("/api/korvanedns/settings/severity");
        retention.load("/api/korvanedns/settings/retention");
    }
    function copy(policy) { return policy ? JSON.parse(JSON.stringify(policy)) : null; }

    Component.onCompleted: load()

    DnsLoader { id: status; api: view.api }
    DnsLoader {
        id: severity
        api: view.api
        fallback: qsTr("Failed to load settings.")
        onFinished: if (value) view.edited = view.copy(value)
    }
    DnsLoader { id: retention; api: view.api; fallback: qsTr("Failed to load the retention setting.") }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "severity" && body) {
                severity.setValue(body);
            } else if (key === "retention") {
                retention.load("/api/korvanedns/settings/retention", true);
            }
        }
        function onFailed(key: string, message: string) {
            if (key === "retention")
                view.retentionDays = Qt.binding(() => retention.value ? retention.value.days : 0);
        }
    }

    ScrollView {
        anchors.fill: parent
        contentWidth: availableWidth
        ColumnLayout {
            width: parent.width
            spacing: 12
            RowLayout {
                Label { text: qsTr("KorvaneDNS Settings"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
                Label { objectName: "readOnlyTag"; visible: !view.manage; text: qsTr("Read only"); color: Theme.textMuted; textFormat: Text.PlainText }
            }
            Label { visible: severity.loading && !severity.loaded; text: qsTr("Loading settings…"); color: Theme.textMuted; textFormat: Text.PlainText }
            Label { objectName: "settingsError"; visible: severity.errorText !== ""; text: severity.errorText; color: Theme.danger; textFormat: Text.PlainText }

            ColumnLayout {
                visible: severity.loaded && severity.errorText === ""
                spacing: 12
                Label { text: qsTr("Module"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                Label {
                    objectName: "moduleState"
                    text: status.value && status.value.enabled === true ? qsTr("KorvaneDNS is enabled") : qsTr("KorvaneDNS is disabled")
                    color: Theme.textMuted
                    textFormat: Text.PlainText
                }

                RowLayout {
                    Label { text: qsTr("Incident severity"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                    Label { text: qsTr("Raise an incident at or above"); color: Theme.textMuted; textFormat: Text.PlainText }
                    ComboBox {
                        objectName: "threshold"
                        Accessible.name: qsTr("Raise an incident at or above")
                        enabled: view.manage && !view.runner.busy
                        model: view.severities
                        currentIndex: view.edited ? view.severities.indexOf(view.edited.notifyAtOrAbove) : -1
                        onActivated: index => {
                            const next = view.copy(view.edited);
                            next.notifyAtOrAbove = view.severities[index];
                            view.edited = next;
                        }
                    }
                }
                Repeater {
                    model: view.incidentKinds
                    delegate: RowLayout {
                        id: kindRow
                        required property string modelData
                        Label { text: DnsText.incidentLabel(kindRow.modelData); color: Theme.text; textFormat: Text.PlainText; Layout.preferredWidth: 240 }
                        ComboBox {
                            Accessible.name: DnsText.incidentLabel(kindRow.modelData)
                            enabled: view.manage && !view.runner.busy
                            model: view.severities
                            currentIndex: view.severities.indexOf(view.edited.byIncident[kindRow.modelData])
                            onActivated: index => {
                                const next = view.copy(view.edited);
                                next.byIncident[kindRow.modelData] = view.severities[index];
                                view.edited = next;
                            }
                        }
                    }
                }
                Button {
                    objectName: "saveSeverity"
                    visible: view.manage
                    enabled: !view.runner.busy
                    text: qsTr("Save severity policy")
                    onClicked: view.runner.request("severity", "PUT", "/api/korvanedns/settings/severity", view.edited,
                                                   qsTr("Severity policy saved."), qsTr("Failed to save the severity policy."))
                }

                Label { text: qsTr("Event retention"); color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                Label { visible: retention.errorText !== ""; text: retention.errorText; color: Theme.danger; textFormat: Text.PlainText }
                RowLayout {
                    visible: retention.loaded
                    Label { text: qsTr("Keep events for"); color: Theme.text; textFormat: Text.PlainText }
                    ComboBox {
                        id: retentionBox
                        objectName: "retention"
                        Accessible.name: qsTr("Keep events for")
                        enabled: view.manage && !view.runner.busy
                        readonly property var choices: retention.value ? DnsText.retentionChoices(retention.value.days, retention.value.presets || []) : []
                        model: choices.map(d => qsTr("%1 days").arg(d))
                        currentIndex: choices.indexOf(view.retentionDays)
                        onActivated: index => {
                            const days = choices[index];
                            view.retentionDays = days;
                            view.runner.request("retention", "PUT", "/api/korvanedns/settings/retention", { days: days },
                                                qsTr("KorvaneDNS events are now kept for %1 days.").arg(days), qsTr("Failed to save the retention setting."));
                        }
                    }
                    Label {
                        text: retention.value ? qsTr("Between %1 and %2 days.").arg(retention.value.min).arg(retention.value.max) : ""
                        color: Theme.textMuted
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
