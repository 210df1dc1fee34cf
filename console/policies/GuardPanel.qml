pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// "GitHub Guard & controls" of one workstation, as the workstation page's guard tab shows it. Editable
// with the ManageGitHubGuard capability; the embedding view says which.
ScrollView {
    id: panel

    required property ApiClient api
    required property string workstationId
    property bool editable: false

    readonly property bool canEdit: panel.editable && guard.loaded && !guard.saving

    contentWidth: availableWidth
    clip: true

    GuardPanelModel {
        id: guard
        objectName: "guardModel"
        api: panel.api
        workstationId: panel.workstationId
    }

    ColumnLayout {
        width: panel.availableWidth
        spacing: 14

        RowLayout {
            spacing: 6
            Label {
                text: qsTr("GitHub Guard & controls")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("· applies to this employee's machine")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        Label {
            visible: guard.loading
            text: qsTr("Loading guard policy…")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
        ColumnLayout {
            objectName: "guardLoadError"
            visible: !guard.loading && !guard.loaded
            Layout.fillWidth: true
            Label {
                text: qsTr("Could not load the guard policy")
                textFormat: Text.PlainText
                color: Theme.danger
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: guard.errorText
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            Button {
                objectName: "guardReload"
                text: qsTr("Reload")
                onClicked: guard.reload()
            }
        }

        ColumnLayout {
            visible: guard.loaded
            Layout.fillWidth: true
            spacing: 14

            Label {
                Layout.fillWidth: true
                text: qsTr("This list is separate from the organisation-wide GitHub access page of KorvaneDNS. This panel is what this machine's guard service and browser extension read directly; once the merged rollout is on for this machine, an organization approved on either side reaches it.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }

            InfoBanner {
                objectName: "guardBanner"
                Layout.fillWidth: true
                lead: guard.ownPolicy ? qsTr("This machine has its own policy.") : qsTr("This machine follows the global default.")
                text: guard.ownPolicy
                      ? qsTr(" The switches under “What the guard enforces” apply to this machine only, overriding the global default on the Policies page.")
                      : qsTr(" Changing a switch under “What the guard enforces” and saving pins all of this machine's monitoring capabilities as an override, detaching it from the global default. The website and lockdown lists are always per machine.")
            }
            MaintenanceBanner {
                visible: guard.maintenanceOn
                Layout.fillWidth: true
                compact: true
            }

            Label { text: qsTr("Enforcement mode"); textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "guardAudit"
                    text: qsTr("Audit (observe only)")
                    checkable: true
                    checked: guard.enforcementMode === "Audit"
                    enabled: panel.canEdit
                    onClicked: guard.enforcementMode = "Audit"
                }
                Button {
                    objectName: "guardEnforce"
                    text: qsTr("Enforce (block)")
                    checkable: true
                    checked: guard.enforcementMode === "Enforce"
                    enabled: panel.canEdit
                    onClicked: guard.enforcementMode = "Enforce"
                }
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Audit records violations without blocking; Enforce actively blocks. New installs start in Audit.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }

            Label { text: qsTr("What the guard enforces"); textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
            Repeater {
                model: [
                    { key: "gitHubAccountRestriction", label: qsTr("GitHub account restriction"), sensitive: false,
                      text: qsTr("Allow only the approved GitHub accounts below; every other GitHub account is blocked.") },
                    { key: "urlFiltering", label: qsTr("Website filtering"), sensitive: false,
                      text: qsTr("Apply the blocked / allowed website lists below.") },
                    { key: "chromeOnly", label: qsTr("Chrome only (block other browsers)"), sensitive: false,
                      text: qsTr("Only Google Chrome can be opened; Edge, Firefox, Brave, Opera and other browsers are closed. Turn off to allow them on this machine.") },
                    { key: "blockMicrosoftStore", label: qsTr("Block Microsoft Store"), sensitive: false,
                      text: qsTr("No apps can be downloaded from the Microsoft Store. Turn off while this employee installs a Store app you approved.") },
                    { key: "blockedApplicationReporting", label: qsTr("Unauthorized app reporting"), sensitive: false,
                      text: qsTr("Report the personal apps listed below when seen running.") },
                    { key: "deviceLockdown", label: qsTr("Device lockdown"), sensitive: true,
                      text: qsTr("Enforce the lockdown app lists and boot restrictions below.") }
                ]
                delegate: RowLayout {
                    id: toggleRow
                    required property var modelData
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            Label { text: toggleRow.modelData.label; textFormat: Text.PlainText; color: Theme.text; font.weight: Font.Medium }
                            Label {
                                visible: toggleRow.modelData.sensitive
                                text: qsTr("SENSITIVE")
                                textFormat: Text.PlainText
                                color: Theme.warning
                                font.pixelSize: 10
                                font.weight: Font.Bold
                            }
                        }
                        Label {
                            Layout.fillWidth: true
                            text: toggleRow.modelData.text
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            wrapMode: Text.Wrap
                            font.pixelSize: 12
                        }
                    }
                    Switch {
                        objectName: "guard_" + toggleRow.modelData.key
                        checked: guard.toggles[toggleRow.modelData.key] === true
                        enabled: panel.canEdit
                        Accessible.name: toggleRow.modelData.label
                        onToggled: guard.setToggle(toggleRow.modelData.key, checked)
                    }
                }
            }

            Label { text: qsTr("GitHub accounts"); textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
            ApprovedAccounts {
                objectName: "approvedAccounts"
                Layout.fillWidth: true
                api: panel.api
                workstationId: panel.workstationId
                editable: panel.editable
                restrictionOn: guard.savedRestriction
                enforce: guard.savedEnforce
            }

            Button {
                id: orgToggle
                objectName: "organizationSection"
                text: (organizations.visible ? "▾ " : "▸ ") + qsTr("Organization membership (only for guards older than 1.1.50)")
                flat: true
                onClicked: organizations.visible = !organizations.visible
            }
            ColumnLayout {
                id: organizations
                visible: false
                Layout.fillWidth: true
                spacing: 10
                ListEditor {
                    Layout.fillWidth: true
                    label: qsTr("Approved GitHub organizations")
                    hint: qsTr("One per line. Used only by guards older than 1.1.50, which approve members of these organizations.")
                    editable: panel.canEdit
                    entryCount: guard.counts["approvedGitHubOrganizations"] ?? 0
                    text: guard.texts["approvedGitHubOrganizations"] ?? ""
                    onEdited: text => guard.setText("approvedGitHubOrganizations", text)
                }
                OrgTokenPanel {
                    Layout.fillWidth: true
                    api: panel.api
                    policyPath: guard.policyPath
                    editable: panel.editable
                    configured: guard.tokenConfigured
                    stateText: guard.tokenStateText
                    onAnswered: (configured, updatedUtc) => guard.adoptToken(configured, updatedUtc)
                }
            }

            Label { text: qsTr("Websites & apps"); textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
            ListEditor {
                objectName: "guardBlocked"
                Layout.fillWidth: true
                label: qsTr("Blocked websites")
                hint: qsTr("Domains to block when website filtering is on.")
                editable: panel.canEdit
                entryCount: guard.counts["blockedDomains"] ?? 0
                text: guard.texts["blockedDomains"] ?? ""
                findings: guard.blockedFindings
                onEdited: text => guard.setText("blockedDomains", text)
            }
            ListEditor {
                objectName: "guardAllowed"
                Layout.fillWidth: true
                label: qsTr("Allowed websites")
                hint: qsTr("Always-allowed domains (exceptions to blocking).")
                editable: panel.canEdit
                entryCount: guard.counts["allowedDomains"] ?? 0
                text: guard.texts["allowedDomains"] ?? ""
                findings: guard.allowedFindings
                onEdited: text => guard.setText("allowedDomains", text)
            }
            UncoveredSitesNote {
                visible: guard.enforcementMode === "Enforce" && guard.toggles["gitHubAccountRestriction"] === true
                         && guard.missingUncoveredSites.length > 0
                Layout.fillWidth: true
                missing: guard.missingUncoveredSites
                editable: panel.canEdit
                onBlockRequested: guard.blockUncoveredSites()
            }
            ListEditor {
                Layout.fillWidth: true
                label: qsTr("Reported apps")
                hint: qsTr("Personal apps to report when seen (needs unauthorized-app reporting on).")
                editable: panel.canEdit
                entryCount: guard.counts["blockedApplications"] ?? 0
                text: guard.texts["blockedApplications"] ?? ""
                onEdited: text => guard.setText("blockedApplications", text)
            }

            Label { text: qsTr("Device lockdown"); textFormat: Text.PlainText; color: Theme.text; font.weight: Font.DemiBold }
            Label {
                text: qsTr("Applies only when the Device lockdown toggle above is on.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
            }
            ListEditor {
                objectName: "guardLockdownBlocked"
                Layout.fillWidth: true
                label: qsTr("Lockdown — blocked apps")
                hint: qsTr("Blocked from launching, and closed within seconds if running.")
                editable: panel.canEdit
                entryCount: guard.counts["lockdownBlockedApplications"] ?? 0
                text: guard.texts["lockdownBlockedApplications"] ?? ""
                onEdited: text => guard.setText("lockdownBlockedApplications", text)
            }
            Button {
                visible: panel.editable
                enabled: panel.canEdit
                text: qsTr("+ Desktop email apps")
                flat: true
                ToolTip.visible: hovered
                ToolTip.text: guard.desktopEmailTooltip()
                onClicked: guard.mergeDesktopEmailApps()
            }
            ListEditor {
                Layout.fillWidth: true
                label: qsTr("Lockdown — allowed apps")
                editable: panel.canEdit
                entryCount: guard.counts["lockdownAllowedApplications"] ?? 0
                text: guard.texts["lockdownAllowedApplications"] ?? ""
                onEdited: text => guard.setText("lockdownAllowedApplications", text)
            }
            RowLayout {
                Layout.fillWidth: true
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: qsTr("Disable boot from external media"); textFormat: Text.PlainText; color: Theme.text }
                    Label {
                        text: qsTr("Resist booting another OS from USB/DVD.")
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
                Switch {
                    objectName: "guardFirmware"
                    checked: guard.firmwareBoot
                    enabled: panel.canEdit
                    Accessible.name: qsTr("Disable boot from external media")
                    onToggled: guard.firmwareBoot = checked
                }
            }

            Label {
                objectName: "guardSaveError"
                visible: guard.saveError !== ""
                Layout.fillWidth: true
                text: guard.saveError
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                visible: panel.editable
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "guardSaved"
                    visible: guard.saved
                    text: qsTr("Saved")
                    textFormat: Text.PlainText
                    color: Theme.success
                }
                Item { Layout.fillWidth: true }
                Button {
                    text: qsTr("Reset")
                    flat: true
                    enabled: guard.dirty && !guard.saving
                    onClicked: guard.reset()
                }
                Button {
                    objectName: "saveGuardButton"
                    text: guard.saving ? qsTr("Saving…") : qsTr("Save guard policy")
                    highlighted: true
                    enabled: guard.canSave
                    hoverEnabled: true
                    ToolTip.visible: hovered && guard.hasDomainError
                    ToolTip.text: qsTr("Fix the highlighted website entries first")
                    onClicked: guard.needsConfirmation ? confirmation.open() : guard.save()
                }
            }
            Label {
                visible: !panel.editable
                Layout.fillWidth: true
                text: qsTr("You have read-only access to this machine's guard policy.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
        }
    }

    ActionConfirmDialog {
        id: confirmation
        objectName: "guardMaintenanceConfirmation"
        title: qsTr("Save with maintenance mode on?")
        subject: guard.maintenanceConfirmation
        confirmLabel: qsTr("Save anyway")
        tone: "danger"
        onConfirmed: {
            guard.save();
            finish();
        }
    }
}
