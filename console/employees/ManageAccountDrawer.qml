import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Employees

// The manage drawer of one employee account: its state, the actions its status allows (each asked
// first where the action cannot be undone), and the guard controls of its machine.
Drawer {
    id: drawer

    required property EmployeeAccountsModel accounts
    required property ApiClient api
    property bool canManageGuard: false
    readonly property var account: accounts.openAccount
    readonly property bool running: accounts.busyAction !== ""

    edge: Qt.RightEdge
    width: Math.min(520, parent ? parent.width : 520)
    height: parent ? parent.height : 600
    modal: true
    dim: true
    parent: Overlay.overlay
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surface

    onClosed: {
        passwordSecret.clear();
        accounts.openAccountId = "";
    }

    TemporaryPassword {
        id: passwordSecret
    }

    function ask(action) {
        const name = drawer.account.displayName;
        if (action === "approve") {
            confirm.title = qsTr("Approve account");
            confirm.subject = qsTr("Approve %1?").arg(name);
            confirm.explanation = qsTr("They'll be able to sign in to the employee portal, and their machine will be monitored per policy.");
            confirm.confirmLabel = qsTr("Approve");
            confirm.busyLabel = qsTr("Approving…");
            confirm.tone = "primary";
        } else if (action === "reject") {
            confirm.title = qsTr("Reject registration");
            confirm.subject = qsTr("Reject %1's registration?").arg(name);
            confirm.explanation = qsTr("The self-registration is declined and they cannot sign in. They can register again later.");
            confirm.confirmLabel = qsTr("Reject");
            confirm.busyLabel = qsTr("Rejecting…");
            confirm.tone = "danger";
        } else {
            confirm.title = qsTr("Disable account");
            confirm.subject = qsTr("Disable %1's account?").arg(name);
            confirm.explanation = qsTr("They'll be signed out and unable to sign in. Re-enabling isn't wired up yet — you'd recreate the account to restore access.");
            confirm.confirmLabel = qsTr("Disable account");
            confirm.busyLabel = qsTr("Disabling…");
            confirm.tone = "danger";
        }
        confirm.action = action;
        confirm.open();
    }

    ActionConfirmDialog {
        id: confirm

        property string action: ""

        objectName: "accountConfirm"
        onConfirmed: drawer.accounts.changeStatus(drawer.account.id, action)
    }
    Connections {
        target: drawer.accounts
        function onActionSucceeded(action, notice) { confirm.finish(); }
        function onActionFailed(action, message) { confirm.fail(message); }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 40
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 20
            y: 20
            width: parent.width - 40
            spacing: 12

            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                AccountAvatar {
                    implicitWidth: 48
                    implicitHeight: 48
                    source: drawer.account.avatar ?? ""
                    initials: drawer.account.initials ?? "?"
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2

                    Label {
                        objectName: "drawerName"
                        Layout.fillWidth: true
                        text: drawer.account.displayName ?? ""
                        textFormat: Text.PlainText
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                        color: Theme.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: drawer.account.email ?? ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textMuted
                    }
                }
                IconButton {
                    iconName: "close"
                    label: qsTr("Close")
                    enabled: !drawer.running
                    onClicked: drawer.close()
                }
            }
            Flow {
                Layout.fillWidth: true
                spacing: 6

                ToneChip {
                    objectName: "drawerStatus"
                    text: drawer.account.statusLabel ?? ""
                    tone: drawer.account.statusTone ?? "neutral"
                }
                ToneChip {
                    visible: drawer.account.tempPassword ?? false
                    text: qsTr("Must change password")
                    tone: "warning"
                }
                ToneChip {
                    text: drawer.account.machine ?? ""
                    tone: "info"
                }
            }

            TabSectionHeading {
                Layout.topMargin: 8
                text: qsTr("ACCOUNT")
            }

            TemporaryPasswordCard {
                Layout.fillWidth: true
                visible: passwordSecret.shown
                secret: passwordSecret
            }

            RowLayout {
                visible: !passwordSecret.shown && drawer.account.status === "PendingApproval"
                spacing: 8

                Button {
                    objectName: "approveAccountButton"
                    text: qsTr("Approve")
                    highlighted: true
                    enabled: !drawer.running
                    onClicked: drawer.ask("approve")
                }
                Button {
                    objectName: "rejectAccountButton"
                    text: qsTr("Reject")
                    enabled: !drawer.running
                    Material.foreground: Theme.danger
                    onClicked: drawer.ask("reject")
                }
            }
            Flow {
                Layout.fillWidth: true
                visible: !passwordSecret.shown && drawer.account.status === "Active"
                spacing: 8

                Button {
                    objectName: "generateButton"
                    text: drawer.accounts.busyAction === "generate" ? qsTr("…") : qsTr("Generate password")
                    enabled: !drawer.running
                    onClicked: drawer.accounts.generatePassword(drawer.account.id, passwordSecret)
                }
                Button {
                    objectName: "resetButton"
                    text: drawer.accounts.busyAction === "reset" ? qsTr("…") : qsTr("Email reset link")
                    enabled: !drawer.running
                    onClicked: drawer.accounts.sendResetLink(drawer.account.id)
                }
                Button {
                    objectName: "disableButton"
                    text: qsTr("Disable account")
                    enabled: !drawer.running
                    Material.foreground: Theme.danger
                    onClicked: drawer.ask("disable")
                }
            }
            Label {
                Layout.fillWidth: true
                visible: drawer.account.status === "Disabled"
                text: qsTr("This account is disabled and cannot sign in. Re-enabling isn't wired up yet — recreate the account if the worker needs access again.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }
            Label {
                objectName: "drawerNotice"
                Layout.fillWidth: true
                visible: text !== ""
                text: drawer.accounts.drawerNotice
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.success
            }
            Label {
                objectName: "drawerError"
                Layout.fillWidth: true
                visible: text !== ""
                text: drawer.accounts.drawerError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }

            // The workstation's website, GitHub and application filter.
            Loader {
                id: guard

                Layout.fillWidth: true
                Layout.topMargin: 12
                active: drawer.opened && (drawer.account.virtualMachineId ?? "") !== ""
                onActiveChanged: {
                    if (active)
                        setSource("qrc:/KorvaneTeam/Policies/GuardPanel.qml", {
                            api: drawer.api,
                            workstationId: drawer.account.virtualMachineId,
                            editable: drawer.canManageGuard
                        });
                }
            }
        }
    }
}
