pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// "Website & GitHub filter": the global filter under the monitoring switches, with warnings driven by
// the switches of the scope chosen above and what the guards report.
Rectangle {
    id: panel

    required property ApiClient api
    property bool superAdministrator: false
    property bool urlFiltering: true
    property bool gitHubAccountRestriction: true
    property bool deviceLockdown: true

    readonly property bool enforce: filter.enforcementMode === "Enforce"

    implicitHeight: content.implicitHeight + 32
    radius: 8
    color: Theme.surfaceRaised
    border.color: Theme.border

    WebFilterEditor {
        id: filter
        objectName: "filterEditor"
        api: panel.api
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            text: qsTr("Website & GitHub filter")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("One entry per line. Enrolled machines pull this within a few minutes. Blocking a domain also blocks its subdomains, so an allowed entry is the only way to keep one reachable underneath a broader block.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
        Label {
            visible: filter.loading
            text: qsTr("Loading the current filter...")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
        InfoBanner {
            objectName: "filterLoadError"
            visible: !filter.loading && !filter.loaded
            Layout.fillWidth: true
            tone: "danger"
            text: filter.errorText
        }

        ColumnLayout {
            visible: filter.loaded
            Layout.fillWidth: true
            spacing: 12

            InfoBanner {
                objectName: "urlFilteringOff"
                visible: !panel.urlFiltering && filter.counts["blockedDomains"] > 0
                Layout.fillWidth: true
                tone: "warning"
                text: qsTr("URL / website filtering is switched off above, so none of these blocks are in force. The guard clears its rules when the toggle is off rather than leaving the last set behind.")
            }
            InfoBanner {
                visible: !panel.gitHubAccountRestriction && filter.counts["approvedGitHubOrganizations"] > 0
                Layout.fillWidth: true
                tone: "warning"
                text: qsTr("GitHub account restriction is switched off above, so approved organizations are not being checked on any machine.")
            }

            Rectangle {
                objectName: "guardSummary"
                Layout.fillWidth: true
                implicitHeight: summaryColumn.implicitHeight + 20
                radius: 6
                visible: filter.guardsLoaded
                color: Qt.alpha(filter.guardAttention ? Theme.warning : Theme.success, 0.10)
                border.color: Qt.alpha(filter.guardAttention ? Theme.warning : Theme.success, 0.6)
                ColumnLayout {
                    id: summaryColumn
                    anchors.fill: parent
                    anchors.margins: 10
                    spacing: 4
                    Repeater {
                        model: filter.guardLines
                        delegate: Label {
                            required property string modelData
                            required property int index
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                            color: Theme.text
                            font.weight: index === 0 ? Font.DemiBold : Font.Normal
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            ListEditor {
                objectName: "blockedDomains"
                Layout.fillWidth: true
                label: qsTr("Blocked websites")
                text: filter.texts["blockedDomains"] ?? ""
                findings: filter.blockedFindings
                onEdited: text => filter.setText("blockedDomains", text)
            }
            ListEditor {
                objectName: "allowedDomains"
                Layout.fillWidth: true
                label: qsTr("Allowed exceptions")
                text: filter.texts["allowedDomains"] ?? ""
                findings: filter.allowedFindings
                onEdited: text => filter.setText("allowedDomains", text)
            }
            ListEditor {
                objectName: "approvedGitHubOrganizations"
                Layout.fillWidth: true
                label: qsTr("Approved GitHub organizations")
                hint: qsTr("Only for guards older than 1.1.50. From 1.1.50 each computer allows only the GitHub accounts approved for it, set per employee under “GitHub Guard & controls”.")
                text: filter.texts["approvedGitHubOrganizations"] ?? ""
                onEdited: text => filter.setText("approvedGitHubOrganizations", text)
            }

            OrgTokenPanel {
                objectName: "tokenBox"
                visible: panel.superAdministrator
                Layout.fillWidth: true
                api: panel.api
                policyPath: "/api/web-filter-policies/global"
                configured: filter.tokenConfigured
                stateText: filter.tokenStateText
                onAnswered: (configured, updatedUtc) => filter.adoptToken(configured, updatedUtc)
            }

            Label {
                text: qsTr("Enforcement")
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            RowLayout {
                spacing: 8
                Button {
                    objectName: "auditButton"
                    text: "Audit"
                    checkable: true
                    checked: !panel.enforce
                    onClicked: filter.enforcementMode = "Audit"
                }
                Button {
                    objectName: "enforceButton"
                    text: "Enforce"
                    checkable: true
                    checked: panel.enforce
                    onClicked: filter.enforcementMode = "Enforce"
                }
                Label {
                    Layout.fillWidth: true
                    text: panel.enforce ? qsTr("Unapproved GitHub accounts are actually blocked.")
                                        : qsTr("Records what would have been blocked, blocks nothing.")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    wrapMode: Text.Wrap
                }
            }

            UncoveredSitesNote {
                objectName: "uncoveredNote"
                visible: panel.enforce && panel.gitHubAccountRestriction && filter.missingUncoveredSites.length > 0
                Layout.fillWidth: true
                missing: filter.missingUncoveredSites
                onBlockRequested: filter.blockUncoveredSites()
            }
            InfoBanner {
                objectName: "noOrganizations"
                visible: panel.enforce && filter.counts["approvedGitHubOrganizations"] === 0
                Layout.fillWidth: true
                tone: "warning"
                text: qsTr("On guards older than 1.1.50, Enforce with no approved organizations would block every GitHub account on every enrolled machine, including yours. Those guards refuse this and stay in Audit, so add an organization to make Enforce take effect there. Guards from 1.1.50 ignore organizations and allow only each computer's approved GitHub accounts.")
            }

            Label {
                text: qsTr("Applications & device lockdown")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            InfoBanner {
                visible: !panel.deviceLockdown && (filter.counts["lockdownBlockedApplications"] > 0 || filter.firmwareBoot)
                Layout.fillWidth: true
                tone: "warning"
                text: qsTr("Device lockdown is switched off above, so these blocks are not enforced on any machine. Turn the Device lockdown toggle on to apply them.")
            }
            ListEditor {
                Layout.fillWidth: true
                label: qsTr("Reported applications")
                hint: qsTr("Report-only. The guard flags these when it sees them running; it does not block them.")
                text: filter.texts["blockedApplications"] ?? ""
                onEdited: text => filter.setText("blockedApplications", text)
            }
            ListEditor {
                objectName: "lockdownBlocked"
                Layout.fillWidth: true
                label: qsTr("Blocked applications (lockdown)")
                hint: qsTr("Blocked from launching, and closed within seconds if running, when Device lockdown is on. Developer and remote-access tools are always allowed and cannot be blocked here.")
                text: filter.texts["lockdownBlockedApplications"] ?? ""
                onEdited: text => filter.setText("lockdownBlockedApplications", text)
            }
            Button {
                objectName: "desktopEmailButton"
                text: qsTr("+ Desktop email apps")
                flat: true
                ToolTip.visible: hovered
                ToolTip.text: filter.desktopEmailTooltip()
                onClicked: filter.mergeDesktopEmailApps()
            }
            ListEditor {
                Layout.fillWidth: true
                label: qsTr("Extra allowed applications")
                hint: qsTr("Adds to the built-in allowlist. Use for your own tools that must keep running.")
                text: filter.texts["lockdownAllowedApplications"] ?? ""
                onEdited: text => filter.setText("lockdownAllowedApplications", text)
            }
            CheckBox {
                objectName: "firmwareBoot"
                text: qsTr("Block the Windows tools that reach firmware, boot and recovery settings")
                checked: filter.firmwareBoot
                onToggled: filter.firmwareBoot = checked
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Blocks bcdedit, bcdboot, bootsect, bootim, reagentc and systemreset. It cannot stop someone rebooting and entering the BIOS by keypress — only a BIOS supervisor password, set on the machine itself, does that.")
                textFormat: Text.PlainText
                color: Theme.textMuted
                wrapMode: Text.Wrap
                font.pixelSize: 12
            }

            Label {
                objectName: "filterSaveError"
                visible: filter.saveError !== ""
                Layout.fillWidth: true
                text: filter.saveError
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                Label {
                    objectName: "filterSavedMark"
                    visible: filter.saved
                    Layout.fillWidth: true
                    text: qsTr("Saved. Machines pick it up within a few minutes.")
                    textFormat: Text.PlainText
                    color: Theme.success
                    wrapMode: Text.Wrap
                }
                Item { Layout.fillWidth: !filter.saved }
                Button {
                    text: qsTr("Reset")
                    flat: true
                    enabled: filter.dirty && !filter.saving
                    onClicked: filter.reset()
                }
                Button {
                    objectName: "saveFilterButton"
                    text: filter.saving ? qsTr("Saving...") : qsTr("Save filter")
                    highlighted: true
                    enabled: filter.canSave
                    onClicked: filter.save()
                }
            }
        }
    }
}
