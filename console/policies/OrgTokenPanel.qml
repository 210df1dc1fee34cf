import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// The GitHub organization token: its state, and (when editable) a masked input to replace it and a
// button to clear it. The token is never shown back; the input empties on success and with the view.
ColumnLayout {
    id: panel

    required property ApiClient api
    required property string policyPath
    property bool configured: false
    property string stateText: ""
    property bool editable: true

    signal answered(bool configured, date updatedUtc)

    spacing: 6

    OrgTokenBox {
        id: box
        api: panel.api
        policyPath: panel.policyPath
        onAnswered: (configured, updatedUtc) => panel.answered(configured, updatedUtc)
        onSaved: tokenInput.clear()
    }

    Component.onDestruction: tokenInput.clear()

    RowLayout {
        spacing: 8
        Label {
            text: qsTr("GitHub organization token")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "tokenState"
            text: panel.stateText
            textFormat: Text.PlainText
            color: panel.configured ? Theme.success : Theme.textMuted
        }
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("A fine-grained personal access token scoped to read-only Members access on the approved organizations above. Required for the guard to verify private org membership against the GitHub API — without it, GitHub account restriction can't tell a member from a non-member and reports Unknown rather than blocking anyone.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
        font.pixelSize: 12
    }
    RowLayout {
        visible: panel.editable
        Layout.fillWidth: true
        spacing: 8
        TextField {
            id: tokenInput
            objectName: "tokenInput"
            Layout.fillWidth: true
            echoMode: TextInput.Password
            inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
            placeholderText: panel.configured ? qsTr("Paste a new token to replace the configured one") : "github_pat_…"
            Accessible.name: qsTr("GitHub organization token")
            onAccepted: saveButton.clicked()
        }
        Button {
            id: saveButton
            objectName: "saveTokenButton"
            text: qsTr("Save token")
            enabled: !box.runner.busy
            onClicked: {
                if (!box.save(tokenInput.text))
                    box.runner.showNotice(qsTr("Paste a fine-grained personal access token first."), "error");
            }
        }
        Button {
            objectName: "clearTokenButton"
            visible: panel.configured
            text: qsTr("Clear")
            flat: true
            enabled: !box.runner.busy
            onClicked: clearDialog.open()
        }
    }
    ActionNotice {
        id: notice
        objectName: "tokenNotice"
        Layout.fillWidth: true
        runner: box.runner
    }

    ActionConfirmDialog {
        id: clearDialog
        objectName: "clearTokenDialog"
        title: qsTr("Clear token")
        subject: qsTr("Clear the configured GitHub org token? Private-org membership checks will stop working on this machine until a new token is set.")
        confirmLabel: qsTr("Clear")
        tone: "danger"
        onConfirmed: {
            box.clear();
            finish();
        }
    }
}
