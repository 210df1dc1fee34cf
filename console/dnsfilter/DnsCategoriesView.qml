pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.DnsFilter

// "Categories": decide a whole category at once, for everyone or one workstation.
Item {
    id: view

    required property ApiClient api
    required property WorkstationStore store
    required property CapabilitySet capabilities
    required property ActionRunner runner

    readonly property bool manage: capabilities.loaded && capabilities.has("KorvaneDnsManagePolicy")
    readonly property var categories: list.value ? list.value : []
    readonly property string catalog: "/api/korvanedns/catalog"

    function reload() {
        list.load(catalog + "/categories" + (scope.vmId !== "" ? "?vmId=" + encodeURIComponent(scope.vmId) : ""), list.loaded);
    }
    function scopeBody(body) {
        body.scopeLevel = scope.vmId !== "" ? 6 : 0;
        if (scope.vmId !== "") {
            body.scopeSubjectId = scope.vmId;
            body.scopeLabel = scope.workstationLabel;
        }
        return body;
    }

    Component.onCompleted: reload()

    DnsLoader { id: list; api: view.api; shape: "array"; fallback: qsTr("Failed to load categories.") }

    Connections {
        target: view.runner
        function onSucceeded(key: string, body: var) {
            if (key === "addCategory")
                newCategory.text = "";
            view.reload();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10

        Label { text: qsTr("Categories"); textFormat: Text.PlainText; color: Theme.text; font.pixelSize: 18; font.weight: Font.DemiBold }
        RowLayout {
            Layout.fillWidth: true
            DnsViewingScope { id: scope; store: view.store; onVmIdChanged: view.reload() }
            Item { Layout.fillWidth: true }
            TextField {
                id: newCategory
                objectName: "newCategory"
                visible: view.manage
                placeholderText: qsTr("Custom category name")
                Accessible.name: qsTr("New category")
            }
            Button {
                objectName: "addCategory"
                visible: view.manage
                text: qsTr("Add")
                enabled: newCategory.text.trim() !== "" && !view.runner.busy
                onClicked: view.runner.request("addCategory", "POST", view.catalog + "/categories", { name: newCategory.text.trim() },
                                               "Category \"" + newCategory.text.trim() + "\" added.", qsTr("Failed to add the category."))
            }
            Button { text: qsTr("Refresh"); onClicked: view.reload() }
        }

        Label { visible: list.errorText !== ""; text: list.errorText; color: Theme.danger; textFormat: Text.PlainText }
        BusyIndicator { visible: list.loading && !list.loaded; running: visible }
        Label { visible: list.loaded && view.categories.length === 0; text: qsTr("No categories yet."); color: Theme.textMuted; textFormat: Text.PlainText }

        ListView {
            id: table
            objectName: "table"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: view.categories
            spacing: 2
            delegate: Rectangle {
                id: row
                required property var modelData
                readonly property bool blocked: modelData.effective && modelData.effective.blocked
                readonly property var scopeRule: DnsText.ruleAtScope(modelData.rules || [], scope.vmId)
                readonly property string forWhom: scope.vmId !== "" ? " for " + scope.employee : " for everyone"
                width: table.width
                height: line.implicitHeight + 8
                color: blocked ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.08) : "transparent"
                RowLayout {
                    id: line
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    ColumnLayout {
                        Layout.preferredWidth: 320
                        RowLayout {
                            Label { text: row.modelData.name; color: Theme.text; font.weight: Font.DemiBold; textFormat: Text.PlainText }
                            Label { visible: row.modelData.isCustom === true; text: "CUSTOM"; color: Theme.info; font.pixelSize: 11; textFormat: Text.PlainText }
                            Label {
                                text: String(row.modelData.risk).toUpperCase()
                                color: row.modelData.risk === "High" ? Theme.danger : row.modelData.risk === "Medium" ? Theme.warning : Theme.textMuted
                                font.pixelSize: 11
                                textFormat: Text.PlainText
                            }
                        }
                        Label {
                            text: row.modelData.serviceCount + (row.modelData.serviceCount === 1 ? " service" : " services")
                                  + (row.modelData.description ? " · " + row.modelData.description : "")
                            color: Theme.textMuted
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.modelData.effective ? row.modelData.effective.explanation : ""
                        color: row.modelData.effective && row.modelData.effective.hasConflict ? Theme.warning : Theme.textMuted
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
                                                view.scopeBody({ targetKind: "Category", targetKey: row.modelData.key, action: block ? "Block" : "Allow" }),
                                                row.modelData.name + " (" + row.modelData.serviceCount + " services) is now " + (block ? "BLOCKED" : "ALLOWED") + row.forWhom + ".",
                                                qsTr("Failed to save the rule."));
                        }
                    }
                    Button {
                        visible: view.manage && row.scopeRule.id !== undefined
                        flat: true
                        text: qsTr("Clear")
                        enabled: !view.runner.busy
                        onClicked: view.runner.request("clear", "DELETE", view.catalog + "/rules/" + encodeURIComponent(row.scopeRule.id), null,
                                                       qsTr("%1: rule cleared.").arg(row.modelData.name), qsTr("Failed to clear the rule."))
                    }
                }
            }
            ScrollBar.vertical: ScrollBar {}
        }
    }
}
