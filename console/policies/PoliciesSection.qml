pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Policies

// "Monitoring Policies": the global policy or one workstation's, chosen under "Applies to", with the
// global website and GitHub filter below the switches.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property SectionAccess access
    required property CapabilitySet capabilities
    property string searchText: ""

    readonly property string scopeId: editor.workstationId
    readonly property string scopeLabel: scopeId === "" ? "" : labels.labelOf(scopeId)

    Component.onCompleted: capabilities.request()

    MonitoringPolicyEditor {
        id: editor
        objectName: "sectionEditor"
        api: section.api
    }

    WorkstationPickerModel {
        id: labels
        store: section.store
        labelPattern: "{employee} — {code}"
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 48
            x: 24
            spacing: 16

            Item { Layout.preferredHeight: 8 }

            Label {
                text: qsTr("Monitoring Policies")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
            Label {
                objectName: "subtitle"
                Layout.fillWidth: true
                text: (section.scopeId === "" ? qsTr("Global defaults applied to every VM without its own policy.")
                       : qsTr("Editing ") + (section.scopeLabel !== "" ? section.scopeLabel : qsTr("this machine")) + qsTr(" only."))
                      + editor.recordNote
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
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
                    objectName: "globalScopeButton"
                    text: qsTr("Global default (all employees)")
                    checkable: true
                    checked: section.scopeId === ""
                    onClicked: {
                        editor.workstationId = "";
                        picker.currentId = "";
                    }
                }
                WorkstationPicker {
                    id: picker
                    objectName: "scopePicker"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 420
                    store: section.store
                    labelPattern: "{employee} — {code}"
                    placeholderText: qsTr("A workstation…")
                    onChosen: (workstationId, label) => editor.workstationId = workstationId
                }
                Button {
                    objectName: "workstationViewButton"
                    visible: section.scopeId !== ""
                    text: qsTr("Policy & guard tabs…")
                    flat: true
                    onClicked: workstationView.open()
                }
            }

            Label {
                objectName: "loadingLabel"
                visible: editor.loading
                text: qsTr("Loading policy…")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Label {
                objectName: "loadError"
                visible: !editor.loading && editor.errorText !== ""
                Layout.fillWidth: true
                text: editor.errorText
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }

            ColumnLayout {
                visible: editor.loaded
                Layout.fillWidth: true
                spacing: 16

                InfoBanner {
                    objectName: "scopeBanner"
                    visible: section.scopeId !== ""
                    Layout.fillWidth: true
                    lead: editor.ownPolicy ? qsTr("This employee has their own policy.") : qsTr("This employee is following the global default.")
                    text: editor.ownPolicy ? qsTr(" These switches apply to this machine only and override the global default.")
                                           : qsTr(" Changing anything here and saving creates an override just for this machine.")
                }
                MaintenanceBanner {
                    objectName: "maintenanceBanner"
                    visible: editor.maintenanceOn
                    Layout.fillWidth: true
                }

                RowLayout {
                    visible: section.access.managing
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "savedMark"
                        visible: editor.saved
                        text: qsTr("Saved")
                        textFormat: Text.PlainText
                        color: Theme.success
                    }
                    Label {
                        objectName: "saveError"
                        visible: editor.saveError !== ""
                        Layout.fillWidth: true
                        text: editor.saveError
                        textFormat: Text.PlainText
                        color: Theme.danger
                        wrapMode: Text.Wrap
                    }
                    Item { Layout.fillWidth: editor.saveError === "" }
                    Button {
                        objectName: "resetButton"
                        text: qsTr("Reset")
                        flat: true
                        enabled: editor.dirty && !editor.saving
                        onClicked: editor.reset()
                    }
                    Button {
                        objectName: "saveButton"
                        text: editor.saving ? qsTr("Saving…")
                              : section.scopeId !== "" && !editor.ownPolicy ? qsTr("Create override") : qsTr("Save changes")
                        highlighted: true
                        enabled: editor.dirty && !editor.saving
                        onClicked: editor.needsConfirmation ? confirmation.open() : editor.save()
                    }
                }

                PolicySwitches {
                    Layout.fillWidth: true
                    editor: editor
                    editable: section.access.managing && !editor.saving
                    sensitiveTip: qsTr("Sensitive capability — cover it in your signed monitoring policy before enabling.")
                }
            }

            GlobalFilterPanel {
                objectName: "filterPanel"
                Layout.fillWidth: true
                api: section.api
                superAdministrator: section.access.superAdministrator
                urlFiltering: !editor.loaded || editor.toggles["urlFiltering"] === true
                gitHubAccountRestriction: !editor.loaded || editor.toggles["gitHubAccountRestriction"] === true
                deviceLockdown: !editor.loaded || editor.toggles["deviceLockdown"] === true
            }

            // Website and app time limits that apply on every computer.
            EveryComputerLimitsBlock {
                objectName: "everyComputerLimits"
                Layout.fillWidth: true
                Layout.topMargin: 16
                api: section.api
                superAdministrator: section.access.superAdministrator
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    ActionConfirmDialog {
        id: confirmation
        objectName: "maintenanceConfirmation"
        title: qsTr("Save with maintenance mode on?")
        subject: editor.maintenanceConfirmation
        confirmLabel: qsTr("Save anyway")
        tone: "danger"
        onConfirmed: {
            editor.save();
            finish();
        }
    }

    WorkstationPolicyDialog {
        id: workstationView
        objectName: "workstationView"
        api: section.api
        workstationId: section.scopeId
        title: section.scopeLabel
        policyEditable: section.access.managing
        guardEditable: section.capabilities.loaded && section.capabilities.has("ManageGitHubGuard")
        onClosed: editor.reload()
    }
}
