pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Analytics

// "What counts as productive": the rules, the add row for those who may change them, and the deletes.
ChartCard {
    id: panel

    required property CategoryRulesModel rules

    title: qsTr("What counts as productive")
    subtitle: qsTr("Rules are matched as case-insensitive text against one field. The lowest priority number wins; at equal priority the longer, more specific pattern wins. Anything no rule covers stays uncategorised. Changing a rule re-colours past activity too — the split above is calculated from these rules, not stamped onto each sample when it was recorded.")

    RowLayout {
        objectName: "addRow"
        visible: panel.rules.canManage
        Layout.fillWidth: true
        spacing: 8

        ComboBox {
            id: fieldBox
            objectName: "fieldBox"
            Layout.preferredWidth: 150
            model: panel.rules.fields
            textRole: "label"
            valueRole: "value"
            Component.onCompleted: currentIndex = indexOfValue(panel.rules.draftField)
            onActivated: panel.rules.draftField = currentValue
            Accessible.name: qsTr("Field")
        }
        TextField {
            id: patternField
            objectName: "patternField"
            Layout.fillWidth: true
            placeholderText: panel.rules.fields[Math.max(0, fieldBox.currentIndex)].example
            text: panel.rules.draftPattern
            onTextEdited: panel.rules.draftPattern = text
            onAccepted: panel.rules.submitDraft()
            Accessible.name: qsTr("Pattern")
        }
        ComboBox {
            objectName: "categoryBox"
            Layout.preferredWidth: 150
            model: panel.rules.categories
            textRole: "value"
            valueRole: "value"
            Component.onCompleted: currentIndex = indexOfValue(panel.rules.draftCategory)
            onActivated: panel.rules.draftCategory = currentValue
            Accessible.name: qsTr("Category")
        }
        TextField {
            objectName: "priorityField"
            Layout.preferredWidth: 80
            text: panel.rules.draftPriority
            inputMethodHints: Qt.ImhFormattedNumbersOnly
            onTextEdited: panel.rules.draftPriority = text
            Accessible.name: qsTr("Priority")
        }
        Button {
            objectName: "addRuleButton"
            text: qsTr("Add rule")
            highlighted: true
            enabled: panel.rules.canAdd
            onClicked: panel.rules.add()
        }
    }

    ActionNotice {
        Layout.fillWidth: true
        runner: panel.rules.runner
    }

    Label {
        objectName: "rulesError"
        visible: panel.rules.errorText !== ""
        Layout.fillWidth: true
        text: panel.rules.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
    }

    ColumnLayout {
        objectName: "rulesEmpty"
        visible: panel.rules.loaded && panel.rules.count === 0
        Layout.fillWidth: true
        spacing: 2
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.text
            text: qsTr("No rules yet, so every recorded application shows as uncategorised.")
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            color: Theme.textMuted
            text: panel.rules.canManage
                  ? qsTr("Add one above and the split at the top of this page fills in.")
                  : qsTr("An administrator can add rules here, and the split at the top of this page will fill in.")
        }
    }

    Repeater {
        model: panel.rules

        RowLayout {
            id: ruleRow
            required property string itemId
            required property string fieldLabel
            required property string pattern
            required property string category
            required property string categoryTone
            required property int priority
            Layout.fillWidth: true
            spacing: 10

            Label {
                Layout.preferredWidth: 110
                text: ruleRow.fieldLabel
                color: Theme.textMuted
                font.pixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                text: ruleRow.pattern
                textFormat: Text.PlainText
                color: Theme.text
                elide: Text.ElideRight
            }
            ToneChip {
                text: ruleRow.category
                tone: ruleRow.categoryTone
            }
            Label {
                Layout.preferredWidth: 80
                text: qsTr("priority %1").arg(ruleRow.priority)
                color: Theme.textMuted
                font.pixelSize: 12
            }
            ToolButton {
                objectName: "deleteRule"
                visible: panel.rules.canManage
                enabled: !panel.rules.runner.busy
                text: "✕"
                Accessible.name: qsTr("Delete rule %1").arg(ruleRow.pattern)
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Delete rule %1").arg(ruleRow.pattern)
                onClicked: panel.rules.remove(ruleRow.itemId)
            }
        }
    }
}
