pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One named policy: its summary, and when expanded its current rules and assignments.
Pane {
    id: card

    property var policy: ({})
    property bool expanded: false
    property var detail
    property string detailError: ""
    property bool manage: false
    property bool busy: false
    required property WorkstationStore store
    property var employees: []

    signal toggleRequested()
    signal saveRequested(var rules)
    signal assignRequested(var body)
    signal unassignRequested(string assignmentId)
    signal renameRequested()
    signal deleteRequested()

    readonly property var version: detail && detail.currentVersion ? detail.currentVersion : null

    // Expanding again re-reads the policy and replaces unsaved edits.
    // Read from `detail` itself: the `version` binding may not have caught up when this runs.
    onDetailChanged: editor.setRules(detail && detail.currentVersion ? detail.currentVersion.rules : [])

    background: Rectangle { color: Theme.surface; border.color: Theme.border; radius: 8 }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "expand"
                text: card.expanded ? "▾" : "▸"
                Accessible.name: (card.expanded ? qsTr("Collapse ") : qsTr("Expand ")) + card.policy.name
                onClicked: card.toggleRequested()
            }
            ColumnLayout {
                Layout.fillWidth: true
                Label { text: card.policy.name; textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
                Label { text: card.policy.description || ""; visible: text !== ""; textFormat: Text.PlainText; color: Theme.textMuted }
            }
            Label {
                objectName: "counts"
                text: qsTr("%1 rules").arg(card.policy.ruleCount) + " · "
                      + (card.policy.assignmentCount === 1 ? qsTr("1 assignment") : qsTr("%1 assignments").arg(card.policy.assignmentCount))
                      + " · v" + card.policy.versionCount
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        ColumnLayout {
            visible: card.expanded
            Layout.fillWidth: true
            spacing: 8

            Label { visible: card.detailError !== ""; text: card.detailError; color: Theme.danger; textFormat: Text.PlainText }

            Label {
                objectName: "rulesHeading"
                text: "RULES" + (card.version ? " · v" + card.version.versionNumber + " · " + String(card.version.hash).substring(0, 10) : "")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.weight: Font.DemiBold
            }
            DnsRuleEditor {
                id: editor
                objectName: "ruleEditor"
                visible: card.manage
                editable: !card.busy
                Layout.fillWidth: true
            }
            Repeater {
                model: !card.manage && card.version ? card.version.rules : []
                delegate: RowLayout {
                    id: ruleRow
                    required property var modelData
                    Label {
                        text: ruleRow.modelData.action === "Block" ? "BLOCK" : "ALLOW"
                        color: ruleRow.modelData.action === "Block" ? Theme.danger : Theme.success
                        font.weight: Font.DemiBold
                        textFormat: Text.PlainText
                    }
                    Label { text: ruleRow.modelData.target || ruleRow.modelData.targetKey; color: Theme.text; textFormat: Text.PlainText }
                }
            }
            Button {
                objectName: "saveVersion"
                visible: card.manage
                enabled: !card.busy && card.detail !== undefined
                text: qsTr("Save as new version")
                onClicked: card.saveRequested(editor.rules())
            }

            Label { text: qsTr("ASSIGNED TO"); textFormat: Text.PlainText; color: Theme.textMuted; font.weight: Font.DemiBold }
            Label {
                visible: card.detail !== undefined && (card.detail.assignments || []).length === 0
                text: qsTr("Not assigned anywhere yet.")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                model: card.detail ? card.detail.assignments || [] : []
                delegate: RowLayout {
                    id: assignmentRow
                    required property var modelData
                    Label {
                        text: "<b>" + String(assignmentRow.modelData.scopeLevelName).replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</b>"
                              + (assignmentRow.modelData.scopeLabel ? " — " + String(assignmentRow.modelData.scopeLabel).replace(/&/g, "&amp;").replace(/</g, "&lt;") : "")
                        textFormat: Text.StyledText
                        color: Theme.text
                    }
                    Button {
                        visible: card.manage
                        flat: true
                        text: qsTr("Remove")
                        enabled: !card.busy
                        Accessible.name: qsTr("Remove assignment %1").arg(assignmentRow.modelData.scopeLabel || assignmentRow.modelData.scopeLevelName)
                        onClicked: card.unassignRequested(assignmentRow.modelData.id)
                    }
                }
            }
            RowLayout {
                visible: card.manage
                DnsScopePicker {
                    id: assignTo
                    objectName: "assignTo"
                    store: card.store
                    employees: card.employees
                    levels: [0, 1, 4, 6]
                    forAssignment: true
                    editable: !card.busy
                }
                Button {
                    objectName: "assign"
                    text: qsTr("Assign")
                    enabled: !card.busy && assignTo.ready
                    onClicked: {
                        const body = { scopeLevel: assignTo.level, label: assignTo.label() };
                        if (assignTo.level === 4 || assignTo.level === 6)
                            body.subjectId = assignTo.subjectId;
                        if (assignTo.level === 1)
                            body.subjectKey = assignTo.department.trim();
                        card.assignRequested(body);
                    }
                }
            }
            RowLayout {
                visible: card.manage
                Button { objectName: "rename"; text: qsTr("Rename"); flat: true; enabled: !card.busy; onClicked: card.renameRequested() }
                Button { objectName: "delete"; text: qsTr("Delete policy"); flat: true; enabled: !card.busy; onClicked: card.deleteRequested() }
            }
        }
    }
}
