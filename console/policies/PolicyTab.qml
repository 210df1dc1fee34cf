pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// One workstation's effective monitoring policy, as the workstation page's policy tab. Editable for the
// managing roles; the embedding view says which.
ScrollView {
    id: tab

    required property ApiClient api
    required property string workstationId
    property bool editable: false

    contentWidth: availableWidth
    clip: true

    MonitoringPolicyEditor {
        id: editor
        objectName: "policyEditor"
        api: tab.api
        workstationId: tab.workstationId
    }

    ColumnLayout {
        width: tab.availableWidth
        spacing: 16

        Label {
            objectName: "loadingLabel"
            visible: editor.loading
            text: qsTr("Loading policy…")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }

        ColumnLayout {
            objectName: "loadError"
            visible: !editor.loading && !editor.loaded
            Layout.fillWidth: true
            Label {
                text: qsTr("Could not load this VM's policy")
                textFormat: Text.PlainText
                color: Theme.danger
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: editor.errorText
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
        }

        ColumnLayout {
            visible: editor.loaded
            Layout.fillWidth: true
            spacing: 12

            InfoBanner {
                objectName: "policyBanner"
                Layout.fillWidth: true
                lead: editor.ownPolicy ? qsTr("This VM has its own policy.") : qsTr("This VM is following the global default.")
                text: editor.ownPolicy ? qsTr(" These switches apply to this machine only and override the global default on the Policies page.")
                                       : qsTr(" Changing anything here and saving creates an override just for this machine.")
            }
            MaintenanceBanner {
                Layout.fillWidth: true
                visible: editor.maintenanceOn
                compact: true
            }

            RowLayout {
                visible: tab.editable
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "savedMark"
                    visible: editor.saved
                    text: qsTr("Saved")
                    textFormat: Text.PlainText
                    color: Theme.success
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "resetButton"
                    text: qsTr("Reset")
                    flat: true
                    enabled: editor.dirty && !editor.saving
                    onClicked: editor.reset()
                }
                Button {
                    objectName: "saveButton"
                    text: editor.saving ? qsTr("Saving…") : editor.ownPolicy ? qsTr("Save changes") : qsTr("Create VM override")
                    highlighted: true
                    enabled: editor.dirty && !editor.saving
                    onClicked: editor.needsConfirmation ? confirmation.open() : editor.save()
                }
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

            PolicySwitches {
                Layout.fillWidth: true
                editor: editor
                editable: tab.editable && !editor.saving
                sensitiveTip: qsTr("Sensitive capability — for audio and remote control the employee must also have consented.")
            }

            Label {
                objectName: "readOnlyNote"
                visible: !tab.editable
                Layout.fillWidth: true
                text: qsTr("You have read-only access to this VM's policy.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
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
}
