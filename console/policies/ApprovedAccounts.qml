pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// The GitHub accounts approved on one workstation, saved by their own button.
ColumnLayout {
    id: accounts

    required property ApiClient api
    required property string workstationId
    property bool editable: false
    // From the saved guard records, not from unsaved edits.
    property bool restrictionOn: false
    property bool enforce: false

    spacing: 8

    ApprovedAccountsModel {
        id: accountList
        objectName: "accountsModel"
        api: accounts.api
        workstationId: accounts.workstationId
    }

    RowLayout {
        spacing: 8
        Label {
            text: qsTr("Approved GitHub accounts")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.Medium
        }
        Label {
            objectName: "accountCount"
            text: accountList.countText
            textFormat: Text.PlainText
            color: Theme.textMuted
        }
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Only these GitHub accounts can be used on this computer, for git and on GitHub's website. Any other account is blocked and reported to the administrator.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
        font.pixelSize: 12
    }

    InfoBanner {
        objectName: "restrictionOffNotice"
        visible: accountList.loaded && !accounts.restrictionOn
        Layout.fillWidth: true
        tone: "warning"
        text: qsTr("GitHub account restriction is off for this computer, so this list is not enforced yet. Turn it on under “What the guard enforces”.")
    }
    InfoBanner {
        objectName: "auditNotice"
        visible: accountList.loaded && accounts.restrictionOn && !accounts.enforce
        Layout.fillWidth: true
        text: qsTr("Audit mode — other accounts are reported, not blocked. Switch to Enforce to block them.")
    }
    InfoBanner {
        objectName: "noAccountsNotice"
        visible: accountList.loaded && accounts.restrictionOn && accounts.enforce && accountList.savedListEmpty
        Layout.fillWidth: true
        tone: "danger"
        text: qsTr("No GitHub accounts approved — every GitHub account is blocked on this computer.")
    }
    InfoBanner {
        objectName: "olderGuardNotice"
        visible: accountList.olderGuard
        Layout.fillWidth: true
        tone: "warning"
        text: qsTr("This computer's guard is older than 1.1.50 and still checks organization membership instead of this list. Install 1.1.50 or later to enforce it.")
    }

    Flow {
        Layout.fillWidth: true
        spacing: 6
        Repeater {
            model: accountList.logins
            delegate: Rectangle {
                id: chip
                required property string modelData
                required property int index
                implicitWidth: chipRow.implicitWidth + 16
                implicitHeight: 28
                radius: 14
                color: Qt.alpha(Theme.accent, 0.12)
                RowLayout {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Label { text: chip.modelData; textFormat: Text.PlainText; color: Theme.text }
                    ToolButton {
                        visible: accounts.editable
                        text: "×"
                        implicitWidth: 22
                        implicitHeight: 22
                        Accessible.name: qsTr("Remove %1").arg(chip.modelData)
                        onClicked: accountList.remove(chip.index)
                    }
                }
            }
        }
    }

    RowLayout {
        visible: accounts.editable && accountList.loaded
        Layout.fillWidth: true
        TextField {
            id: loginInput
            objectName: "loginInput"
            Layout.fillWidth: true
            placeholderText: qsTr("GitHub username, e.g. octocat")
            onAccepted: addButton.clicked()
        }
        Button {
            id: addButton
            objectName: "addLoginButton"
            text: qsTr("Add")
            onClicked: {
                const problem = accountList.add(loginInput.text);
                addError.text = problem;
                if (problem === "")
                    loginInput.clear();
            }
        }
    }
    Label {
        id: addError
        objectName: "loginError"
        visible: text !== ""
        Layout.fillWidth: true
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }

    Repeater {
        model: accountList.warnings
        delegate: Label {
            required property string modelData
            Layout.fillWidth: true
            text: modelData
            textFormat: Text.PlainText
            color: Theme.warning
            wrapMode: Text.Wrap
        }
    }
    Label {
        objectName: "accountsSaved"
        visible: accountList.saved
        text: qsTr("Saved — reaches the computer within about 5 minutes.")
        textFormat: Text.PlainText
        color: Theme.success
    }
    Label {
        visible: accountList.dirty
        text: qsTr("Unsaved changes — press “Save accounts”.")
        textFormat: Text.PlainText
        color: Theme.warning
    }
    Label {
        objectName: "accountsSaveError"
        visible: accountList.saveError !== ""
        Layout.fillWidth: true
        text: accountList.saveError
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
    RowLayout {
        visible: accountList.errorText !== ""
        Layout.fillWidth: true
        Label {
            objectName: "accountsError"
            Layout.fillWidth: true
            text: accountList.errorText
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        Button {
            text: qsTr("Reload")
            flat: true
            onClicked: accountList.reload()
        }
    }
    RowLayout {
        visible: accounts.editable && accountList.loaded
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "saveAccountsButton"
            text: accountList.saving ? qsTr("Saving…") : qsTr("Save accounts")
            enabled: accountList.dirty && !accountList.saving
            onClicked: accountList.needsEmptyConfirmation(accounts.restrictionOn, accounts.enforce) ? emptyConfirmation.open() : accountList.save()
        }
    }

    ActionConfirmDialog {
        id: emptyConfirmation
        objectName: "emptyAccountsConfirmation"
        title: qsTr("No approved accounts")
        subject: qsTr("Save with no approved GitHub accounts? Every GitHub account will be blocked on this computer.")
        confirmLabel: qsTr("Save accounts")
        tone: "danger"
        onConfirmed: {
            accountList.save();
            finish();
        }
    }
}
