import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// qmllint disable unqualified

// The website and app time limits that apply on every computer, for the Monitoring Policies section.
// Only a Super Administrator adds, changes, restarts or removes them.
ColumnLayout {
    id: block

    required property ApiClient api
    property bool superAdministrator: false
    readonly property EveryComputerLimitsModel viewModel: everyComputer

    spacing: 10

    EveryComputerLimitsModel {
        id: everyComputer

        api: block.api
        active: block.visible
    }

    Label {
        Layout.fillWidth: true
        text: qsTr("Website & app time limits — every computer")
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Theme.text
        Accessible.role: Accessible.Heading
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("A limit here applies on every computer; each computer counts its own time. To limit one computer, or to give someone more time, open that computer and use its Time limits tab. A computer's own limit for the same website or app replaces the one set here.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textMuted
    }
    Label {
        objectName: "errorLine"
        Layout.fillWidth: true
        visible: text !== ""
        text: everyComputer.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
    }
    Label {
        objectName: "everyComputerState"
        Layout.fillWidth: true
        visible: text !== ""
        text: !everyComputer.loaded ? qsTr("Loading…") : everyComputer.lines.length === 0 && everyComputer.errorText === "" ? qsTr("No time limits apply to every computer.") : ""
        textFormat: Text.PlainText
        color: Theme.textMuted
    }
    Repeater {
        model: everyComputer.lines

        delegate: RowLayout {
            id: line

            required property var modelData

            Layout.fillWidth: true
            spacing: 8

            Icon {
                name: line.modelData.kind === "App" ? "computer" : "dns"
                size: 18
                color: Theme.textMuted
            }
            Label {
                Layout.fillWidth: true
                text: line.modelData.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
            }
            Label {
                text: line.modelData.allowanceText
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            ToneChip { visible: line.modelData.off; text: qsTr("off"); tone: "neutral" }
            BusyMark {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                running: everyComputer.busyKey === line.modelData.ruleId
                visible: running
            }
            IconButton {
                visible: block.superAdministrator && line.modelData.canRestart
                enabled: everyComputer.busyKey === ""
                iconName: "refresh"
                label: qsTr("Start over with the full time on every computer")
                onClicked: everyComputer.restartRule(line.modelData.ruleId)
            }
            IconButton {
                visible: block.superAdministrator
                enabled: everyComputer.busyKey === ""
                iconName: "settings"
                label: qsTr("Change this limit")
                Accessible.name: qsTr("Change the limit on %1").arg(line.modelData.target)
                onClicked: everyComputer.openChangeForm(line.modelData.ruleId)
            }
            IconButton {
                visible: block.superAdministrator
                enabled: everyComputer.busyKey === ""
                iconName: "delete"
                iconColor: Theme.danger
                label: qsTr("Remove this limit")
                Accessible.name: qsTr("Remove the limit on %1").arg(line.modelData.target)
                onClicked: everyComputer.removeRule(line.modelData.ruleId)
            }
        }
    }
    TimeLimitFormView {
        Layout.fillWidth: true
        visible: everyComputer.form.open
        limits: everyComputer
    }
    Button {
        visible: block.superAdministrator && !everyComputer.form.open
        text: qsTr("Add a time limit for every computer")
        enabled: everyComputer.busyKey === ""
        onClicked: everyComputer.openNewForm()
    }
    Label {
        visible: !block.superAdministrator
        text: qsTr("Only a super administrator can set a limit for every computer.")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }
}
