pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Policies

// "Operational Settings": the organisation's values or one workstation's overrides.
Card {
    id: card

    required property ApiClient api
    required property WorkstationStore store
    property bool superAdministrator: false

    readonly property string scopeId: settings.workstationId
    readonly property string scopeName: scopeId === "" ? "" : names.labelOf(scopeId)

    title: qsTr("Operational Settings")
    subtitle: qsTr("Capture schedule, streaming, employee-facing behaviour and agent updates.")

    OperationalSettingsModel {
        id: settings
        objectName: "settingsModel"
        api: card.api
        superAdministrator: card.superAdministrator
    }

    WorkstationPickerModel {
        id: names
        store: card.store
        labelPattern: "{name}"
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8
        Label {
            text: qsTr("Applies to")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Button {
            objectName: "settingsGlobalButton"
            text: qsTr("Global default (all machines)")
            checkable: true
            checked: card.scopeId === ""
            onClicked: {
                settings.workstationId = "";
                picker.currentId = "";
            }
        }
        WorkstationPicker {
            id: picker
            objectName: "settingsScopePicker"
            Layout.fillWidth: true
            Layout.maximumWidth: 420
            store: card.store
            placeholderText: qsTr("A workstation…")
            onChosen: (workstationId, label) => settings.workstationId = workstationId
        }
    }

    Label {
        visible: settings.loading && !settings.loaded
        text: qsTr("Loading settings…")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }
    Label {
        objectName: "settingsLoadError"
        visible: settings.errorText !== ""
        Layout.fillWidth: true
        text: settings.errorText
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }

    InfoBanner {
        objectName: "settingsBanner"
        visible: settings.loaded && card.scopeId !== ""
        Layout.fillWidth: true
        readonly property string name: card.scopeName !== "" ? card.scopeName : qsTr("This machine")
        lead: settings.overrideCount > 0
              ? name + qsTr(" has %1 %2.").arg(settings.overrideCount).arg(settings.overrideCount === 1 ? qsTr("override") : qsTr("overrides"))
              : name + qsTr(" follows the organization default.")
        text: settings.overrideCount > 0
              ? qsTr(" Overridden fields apply to this machine only; the rest follow the organization default.")
              : qsTr(" Change a field and save to create an override just for this machine.")
    }

    Repeater {
        model: settings
        delegate: ColumnLayout {
            id: entry
            required property string key
            required property string label
            required property string group
            required property bool groupStart
            required property string input
            required property var choices
            required property string hint
            required property string value
            required property bool overridden
            required property bool overridable
            required property bool editable
            required property bool notEnforced
            required property string problem
            required property string inheritText

            Layout.fillWidth: true
            spacing: 4

            Label {
                visible: entry.groupStart
                Layout.topMargin: 8
                text: entry.group.toUpperCase()
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
                font.letterSpacing: 0.8
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    text: entry.label.toUpperCase()
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Label {
                    visible: entry.overridden
                    text: qsTr("OVERRIDE")
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
                Label {
                    visible: entry.notEnforced
                    text: qsTr("Saved · not yet enforced")
                    textFormat: Text.PlainText
                    color: Theme.warning
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "clear_" + entry.key
                    visible: entry.overridden && card.superAdministrator && card.scopeId !== ""
                    text: entry.inheritText
                    flat: true
                    enabled: !settings.saving
                    onClicked: settings.clearOverride(entry.key)
                }
            }
            TextField {
                objectName: "value_" + entry.key
                visible: entry.input === "number" || entry.input === "time"
                Layout.preferredWidth: 320
                text: entry.value
                enabled: entry.editable
                placeholderText: entry.input === "time" ? "HH:MM" : ""
                inputMethodHints: entry.input === "number" ? Qt.ImhDigitsOnly : Qt.ImhPreferNumbers
                Accessible.name: entry.label
                onTextEdited: settings.setValue(entry.key, text)
            }
            ComboBox {
                objectName: "choice_" + entry.key
                visible: !(entry.input === "number" || entry.input === "time")
                Layout.preferredWidth: 320
                readonly property var values: entry.input === "onoff" ? ["true", "false"] : entry.choices
                model: entry.input === "onoff" ? [qsTr("On"), qsTr("Off")] : entry.choices
                currentIndex: values.indexOf(entry.value)
                enabled: entry.editable
                Accessible.name: entry.label
                onActivated: index => settings.setValue(entry.key, values[index])
            }
            Label {
                visible: entry.problem !== ""
                text: entry.problem
                textFormat: Text.PlainText
                color: Theme.danger
                font.pixelSize: 12
            }
            Label {
                Layout.fillWidth: true
                text: entry.hint
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }
            Label {
                visible: card.scopeId !== "" && !entry.overridable
                Layout.fillWidth: true
                text: qsTr("Organization-wide only — switch to Global default to change it.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.italic: true
                font.pixelSize: 12
            }
        }
    }

    Label {
        objectName: "settingsSaveError"
        visible: settings.saveError !== ""
        Layout.fillWidth: true
        text: settings.saveError
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
    RowLayout {
        visible: settings.loaded
        Layout.fillWidth: true
        Label {
            visible: !card.superAdministrator
            Layout.fillWidth: true
            text: qsTr("Only Super Administrators can change these settings.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
        Item { Layout.fillWidth: card.superAdministrator }
        Button {
            objectName: "settingsSaveButton"
            visible: card.superAdministrator
            text: settings.saveLabel
            highlighted: true
            enabled: settings.canSave
            onClicked: settings.save()
        }
    }
}
