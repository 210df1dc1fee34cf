import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// AGENT SETUP: an enrolment token for the agent's installer, with the workstation id and the server's
// address beside it.
//
// Properties: `api` and `vmId` (the workstation's server id) are required; `enrollmentState` (the
// record's) adds the note for a workstation that already has an agent. The token lives in this
// block's view-model and goes with it.
Pane {
    id: block

    required property ApiClient api
    required property string vmId
    property string enrollmentState: ""
    readonly property AgentSetupModel model: setup

    padding: 16
    Material.background: Theme.surfaceRaised
    Material.elevation: 0

    AgentSetupModel {
        id: setup
        api: block.api
        vmId: block.vmId
        enrollmentState: block.enrollmentState
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("AGENT SETUP")
                color: Theme.textMuted
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "generateButton"
                text: setup.busy ? qsTr("Generating…") : qsTr("Generate enrollment token")
                enabled: !setup.busy
                highlighted: true
                onClicked: setup.generate()
            }
        }

        Label {
            objectName: "enrolledNote"
            Layout.fillWidth: true
            visible: text !== ""
            text: setup.enrolledNote
            wrapMode: Text.Wrap
            color: Theme.textMuted
        }

        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: setup.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        ColumnLayout {
            objectName: "tokenRows"
            Layout.fillWidth: true
            visible: setup.hasToken
            spacing: 6

            Label {
                objectName: "generatedText"
                Layout.fillWidth: true
                text: setup.generatedText
                textFormat: Text.PlainText
                color: Theme.success
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Paste these into the KorvaneTeam installer's \"Enrollment Details\" step on the employee's machine. The token is single-use and short-lived: run setup while it is still valid, and generate a fresh one if it lapses. Nothing is invalidated by generating another.")
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: 12
            }
            SetupRow {
                objectName: "vmIdRow"
                label: qsTr("Virtual Machine ID")
                value: block.vmId
                onCopyRequested: Clipboard.copyText(block.vmId)
            }
            SetupRow {
                objectName: "tokenRow"
                label: qsTr("Enrollment Token")
                value: setup.token
                onCopyRequested: setup.copyToken()
            }
            SetupRow {
                objectName: "apiAddressRow"
                label: qsTr("API Address")
                value: setup.apiAddress
                onCopyRequested: Clipboard.copyText(setup.apiAddress)
            }
        }
    }

    component SetupRow: RowLayout {
        id: row
        property string label
        property string value
        signal copyRequested()
        Layout.fillWidth: true
        spacing: 8

        Label {
            Layout.preferredWidth: 150
            text: row.label
            color: Theme.textMuted
        }
        TextField {
            Layout.fillWidth: true
            readOnly: true
            selectByMouse: true
            text: row.value
            font.family: "monospace"
            Accessible.name: row.label
        }
        Button {
            text: qsTr("Copy")
            flat: true
            Accessible.name: qsTr("Copy %1").arg(row.label)
            onClicked: row.copyRequested()
        }
    }
}
