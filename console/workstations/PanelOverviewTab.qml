pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The panel's Overview: agent setup, the workstation's facts, its security rows and, for Super
// Administrators, the Tailscale address, the uninstall password and the Danger zone.
ColumnLayout {
    id: overview

    required property WorkstationPanelModel model
    // What the blocks of other parts of the page are given, and where they are loaded from:
    // `{ agentSetup: {url, takes}, uninstallPassword: {url, takes} }`; an empty url shows nothing.
    required property var blocks
    required property var given

    spacing: 20

    onGivenChanged: {
        loadBlock(agentSetup, blocks.agentSetup);
        if (uninstallPassword.active)
            loadBlock(uninstallPassword, blocks.uninstallPassword);
    }

    function loadBlock(loader: Loader, entry) {
        // The page hands `given` in after the blocks are made; they load once it is there.
        if (!entry || entry.url === "" || !overview.given || loader.source.toString() !== "")
            return;
        const properties = {};
        for (const name of entry.takes)
            properties[name] = overview.given[name];
        loader.setSource(entry.url, properties);
    }

    Loader {
        id: agentSetup

        objectName: "agentSetupBlock"
        Layout.fillWidth: true
        visible: status === Loader.Ready
        Component.onCompleted: overview.loadBlock(agentSetup, overview.blocks.agentSetup)
    }

    PanelSection {
        Layout.fillWidth: true
        title: qsTr("VM SPECIFICATIONS")

        Repeater {
            model: overview.model.machineFactRows
            delegate: RowLayout {
                id: specRow

                required property var modelData

                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.preferredWidth: 140
                    text: specRow.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                Label {
                    // The heartbeat's age ticks by itself; the rows are not rebuilt for it.
                    readonly property string value: specRow.modelData.label === "Last Heartbeat"
                                                    ? overview.model.lastHeartbeat : specRow.modelData.value

                    Layout.fillWidth: true
                    text: value
                    textFormat: Text.PlainText
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Accessible.name: specRow.modelData.label + ": " + value
                }
            }
        }
    }

    PanelSection {
        Layout.fillWidth: true
        title: qsTr("SECURITY")

        Repeater {
            model: overview.model.securityRows
            delegate: RowLayout {
                id: securityRow

                required property var modelData

                objectName: "securityRow"
                Layout.fillWidth: true
                spacing: 12
                Label {
                    Layout.preferredWidth: 140
                    text: securityRow.modelData.label
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                Icon {
                    name: securityRow.modelData.good ? "check" : "close"
                    size: 16
                    color: securityRow.modelData.good ? Theme.success : Theme.danger
                }
                Label {
                    Layout.fillWidth: true
                    text: securityRow.modelData.value
                    textFormat: Text.PlainText
                    color: Theme.text
                    wrapMode: Text.Wrap
                    Accessible.name: securityRow.modelData.label + ": " + securityRow.modelData.value
                                     + (securityRow.modelData.good ? "" : qsTr(" (attention)"))
                }
            }
        }
    }

    TailscaleAddressBlock {
        Layout.fillWidth: true
        visible: overview.model.superAdministrator
        model: overview.model
    }

    Loader {
        id: uninstallPassword

        objectName: "uninstallPasswordBlock"
        Layout.fillWidth: true
        visible: overview.model.superAdministrator && status === Loader.Ready
        active: overview.model.superAdministrator
        onActiveChanged: if (active) overview.loadBlock(uninstallPassword, overview.blocks.uninstallPassword)
        Component.onCompleted: if (active) overview.loadBlock(uninstallPassword, overview.blocks.uninstallPassword)
    }

    PanelSection {
        objectName: "dangerZone"
        Layout.fillWidth: true
        visible: overview.model.superAdministrator
        title: qsTr("DANGER ZONE")

        Label {
            objectName: "dangerError"
            Layout.fillWidth: true
            visible: overview.model.dangerError !== ""
            text: overview.model.dangerError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: dangerColumn.implicitHeight + 24
            radius: 8
            color: Tone.tint("danger", Theme.dark ? 0.14 : 0.06)
            border.color: Tone.tint("danger", 0.5)

            ColumnLayout {
                id: dangerColumn

                anchors { left: parent.left; right: parent.right; top: parent.top; margins: 12 }
                spacing: 8

                Label {
                    text: qsTr("Delete this machine")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: overview.model.deleteText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
                Button {
                    objectName: "deleteMachineButton"
                    visible: !overview.model.confirmingDelete
                    text: qsTr("Delete machine")
                    Material.foreground: Theme.danger
                    onClicked: overview.model.askDelete()
                }
                RowLayout {
                    visible: overview.model.confirmingDelete
                    spacing: 8
                    Label {
                        text: qsTr("Are you sure?")
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Button {
                        objectName: "confirmDeleteButton"
                        text: overview.model.deleting ? qsTr("Deleting…") : qsTr("Yes, delete permanently")
                        enabled: !overview.model.deleting
                        highlighted: true
                        Material.accent: Theme.danger
                        onClicked: overview.model.confirmDelete()
                    }
                    Button {
                        text: qsTr("Cancel")
                        flat: true
                        enabled: !overview.model.deleting
                        onClicked: overview.model.cancelDelete()
                    }
                }
            }
        }
    }
}
