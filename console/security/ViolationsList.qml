pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Media
import KorvaneTeam.Security

// The security violations with their banners and the actions on one: Clear or Unfreeze, and an
// auto-release timer for a lockout. Polling pauses while either dialog is open.
ColumnLayout {
    id: list

    required property ApiClient api
    readonly property ViolationsModel model: violations

    spacing: 12

    Component.onCompleted: {
        ScreenshotImages.use(api);
        violations.reload();
    }

    ViolationsModel {
        id: violations
        api: list.api
        paused: clearDialog.visible || timerDialog.visible
    }

    // One action at a time; its failure stays in the dialog that started it.
    ActionRunner {
        id: runner
        api: list.api
        onSucceeded: key => {
            if (key === "clear")
                clearDialog.finish();
            else
                timerDialog.finish();
            violations.reload();
        }
        onFailed: (key, message) => {
            if (key === "clear")
                clearDialog.fail(message + (clearDialog.unfreeze ? qsTr(" The machine is still locked.") : ""));
            else
                timerDialog.fail(message + qsTr(" The machine is still locked."));
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 12
        Label {
            Layout.fillWidth: true
            text: qsTr("Security Violations")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        CheckBox {
            objectName: "includeCleared"
            text: qsTr("Include cleared")
            checked: violations.includeCleared
            onToggled: violations.includeCleared = checked
        }
        Button {
            objectName: "refreshViolations"
            text: qsTr("Refresh")
            enabled: !violations.loading
            onClicked: violations.reload()
        }
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Reported by the monitoring agent and GitHub Guard on enrolled machines. A violation marked LOCKED is holding a full-screen notice on that employee’s screen — you can release it right away, or schedule it to lift itself after a set time. A machine whose Violation lockout policy is switched off shows no notice, and its violations are marked accordingly.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textMuted
    }

    Repeater {
        model: [
            { name: "lockoutBanner", text: violations.lockoutBanner, color: Theme.danger },
            { name: "lockoutOffBanner", text: violations.lockoutOffBanner, color: Theme.warning }
        ]
        delegate: Rectangle {
            id: banner
            required property var modelData
            objectName: modelData.name
            visible: modelData.text !== "" && violations.failureText === ""
            Layout.fillWidth: true
            implicitHeight: bannerText.implicitHeight + 16
            radius: 6
            color: Qt.rgba(modelData.color.r, modelData.color.g, modelData.color.b, Theme.dark ? 0.2 : 0.1)
            Label {
                id: bannerText
                anchors.fill: parent
                anchors.margins: 8
                text: banner.modelData.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
            }
        }
    }

    Label {
        objectName: "violationsLoading"
        visible: violations.loading
        text: qsTr("Loading violations...")
        color: Theme.textMuted
    }
    Label {
        objectName: "violationsFailure"
        Layout.fillWidth: true
        visible: !violations.loading && violations.failureText !== ""
        text: violations.failureText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
    }
    Label {
        objectName: "violationsEmpty"
        visible: !violations.loading && violations.failureText === "" && violations.loaded && violations.count === 0
        text: violations.emptyText
        textFormat: Text.PlainText
        color: Theme.textMuted
    }

    ListView {
        id: rows
        objectName: "violationRows"
        Layout.fillWidth: true
        Layout.preferredHeight: contentHeight
        interactive: false
        visible: violations.failureText === "" && !violations.loading
        model: violations
        spacing: 8
        delegate: ViolationRow {
            width: rows.width
            onClearRequested: (violationId, unfreeze) => {
                clearDialog.violationId = violationId;
                clearDialog.unfreeze = unfreeze;
                clearDialog.open();
            }
            onTimerRequested: violationId => {
                timerDialog.violationId = violationId;
                timerDialog.open();
            }
            onSnapshotRequested: (title, source) => {
                snapshot.title = title;
                snapshot.source = source;
                snapshot.open();
            }
        }
    }

    ActionConfirmDialog {
        id: clearDialog
        objectName: "clearDialog"
        property string violationId: ""
        property bool unfreeze: false
        title: unfreeze ? qsTr("Unfreeze this machine") : qsTr("Clear violation")
        subject: unfreeze ? qsTr("Release this machine's lockout now?") : qsTr("Clear this violation?")
        explanation: unfreeze
            ? qsTr("This lifts the full-screen lockout right away, so the employee regains access to their machine immediately.")
            : qsTr("This marks the violation cleared. It stays in the history and can be reviewed later.")
        confirmLabel: unfreeze ? qsTr("Unfreeze") : qsTr("Clear")
        busyLabel: unfreeze ? qsTr("Unfreezing…") : qsTr("Clearing…")
        failureFallback: qsTr("Failed to clear the violation.")
        onConfirmed: runner.request("clear", "POST",
                                    "/api/security-violations/" + encodeURIComponent(violationId) + "/clear",
                                    null, "", qsTr("Failed to clear the violation."))
        onClosed: runner.reset()
    }

    ActionConfirmDialog {
        id: timerDialog
        objectName: "timerDialog"
        property string violationId: ""
        property int minutes: 60
        title: qsTr("Put a timer")
        subject: qsTr("Auto-release this machine's lockout after…")
        explanation: qsTr("The employee keeps the lock until then, and it releases on its own — you do not have to come back. The countdown runs on the server, so it holds through a restart and is not affected by anything the employee does to their machine. You can still Unfreeze early at any time.")
        confirmLabel: qsTr("Set timer")
        busyLabel: qsTr("Setting timer…")
        failureFallback: qsTr("Failed to set the auto-release timer.")
        onAboutToShow: minutes = 60
        onConfirmed: runner.request("timer", "POST",
                                    "/api/security-violations/" + encodeURIComponent(violationId) + "/lock-timer",
                                    { minutes: minutes }, "", qsTr("Failed to set the auto-release timer."))
        onClosed: runner.reset()

        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: [{ minutes: 15, label: qsTr("15 min") }, { minutes: 60, label: qsTr("1 hour") },
                        { minutes: 240, label: qsTr("4 hours") }, { minutes: 1440, label: qsTr("24 hours") }]
                delegate: RadioButton {
                    required property var modelData
                    objectName: "preset" + modelData.minutes
                    text: modelData.label
                    checked: timerDialog.minutes === modelData.minutes
                    enabled: !timerDialog.busy
                    onClicked: timerDialog.minutes = modelData.minutes
                }
            }
        }
    }

    SnapshotView {
        id: snapshot
    }
}
