import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// Loaded by URL, so without the bound-components pragma (Qt 6.4 cannot load such files by URL); the
// delegates take their row through required properties and reach the view-model by its id.
// qmllint disable unqualified

// The Certificates tab: a workstation's device certificates, "Issue New", "Revoke", and the shown-once
// box of a new certificate.
//
// Properties: `api` and `vmId` (the workstation's server id) are required; `vmCode` names the
// downloaded file ("{vmCode}-agent-cert.pfx"; the id while it is not given); `context` (the window's)
// reaches the shell's save dialog — without it "Download PFX" says the desktop app is needed. The
// certificate file and its password live in this tab's view-model and go with it.
Item {
    id: tab

    required property ApiClient api
    required property string vmId
    property string vmCode: ""
    property WindowContext context: null
    readonly property CertificatesModel model: certificates

    implicitHeight: column.implicitHeight + 32

    CertificatesModel {
        id: certificates
        api: tab.api
        vmId: tab.vmId
        vmCode: tab.vmCode
        context: tab.context
    }

    Component.onCompleted: certificates.reload()

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: qsTr("DEVICE CERTIFICATES")
                color: Theme.textMuted
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
            Button {
                objectName: "issueButton"
                text: certificates.busyKey === "issue" ? qsTr("Issuing…") : qsTr("Issue New")
                highlighted: true
                enabled: certificates.busyKey === ""
                onClicked: certificates.issue()
            }
        }

        // Shown once: the file to download and its password, only while this tab lives.
        Pane {
            objectName: "issuedBox"
            Layout.fillWidth: true
            visible: certificates.hasIssued
            padding: 14
            Material.elevation: 0
            background: Rectangle {
                radius: 8
                color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, Theme.dark ? 0.18 : 0.1)
                border.color: Qt.rgba(Theme.warning.r, Theme.warning.g, Theme.warning.b, 0.55)
            }

            ColumnLayout {
                anchors.fill: parent
                spacing: 8
                Label {
                    text: qsTr("Certificate issued — shown once")
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Download the PFX now and provision it onto the agent. The export password is shown only here — neither value can be retrieved again after you close this.")
                    wrapMode: Text.Wrap
                    color: Theme.text
                    font.pixelSize: 12
                }
                RowLayout {
                    spacing: 8
                    Button {
                        objectName: "downloadButton"
                        text: certificates.busyKey === "download" ? qsTr("Saving…") : qsTr("Download PFX")
                        highlighted: true
                        enabled: certificates.busyKey === ""
                        onClicked: certificates.downloadPfx()
                    }
                    Button {
                        objectName: "copyPasswordButton"
                        text: qsTr("Copy Password")
                        onClicked: certificates.copyPassword()
                    }
                }
                Label {
                    objectName: "savedText"
                    Layout.fillWidth: true
                    visible: certificates.savedPath !== ""
                    text: qsTr("Saved to %1").arg(certificates.savedPath)
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    color: Theme.success
                    font.pixelSize: 12
                }
            }
        }

        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            visible: text !== ""
            text: certificates.actionError !== "" ? certificates.actionError : certificates.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
        }

        Label {
            objectName: "stateText"
            visible: text !== ""
            text: certificates.loading && certificates.count === 0 ? qsTr("Loading…")
                : certificates.loaded && certificates.count === 0 ? qsTr("No certificates issued yet")
                : ""
            color: Theme.textMuted
        }

        ListView {
            id: list
            objectName: "certificateList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.preferredHeight: contentHeight
            clip: true
            spacing: 6
            model: certificates
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: row
                required property string itemId
                required property string shortThumbprint
                required property string badge
                required property string badgeTone
                required property bool canRevoke
                required property string dates

                width: ListView.view.width
                height: rowLayout.implicitHeight + 16
                radius: 6
                color: Theme.surface
                border.color: Theme.border

                RowLayout {
                    id: rowLayout
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 10

                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        RowLayout {
                            spacing: 8
                            Label {
                                text: row.shortThumbprint
                                textFormat: Text.PlainText
                                font.family: "monospace"
                                color: Theme.text
                            }
                            ToneChip {
                                text: row.badge
                                tone: row.badgeTone
                            }
                        }
                        Label {
                            text: row.dates
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                    }
                    Button {
                        visible: row.canRevoke
                        text: certificates.busyKey === "revoke:" + row.itemId ? qsTr("Revoking…") : qsTr("Revoke")
                        flat: true
                        Material.foreground: Theme.danger
                        enabled: certificates.busyKey === ""
                        Accessible.name: qsTr("Revoke certificate %1").arg(row.shortThumbprint)
                        onClicked: certificates.revoke(row.itemId)
                    }
                }
            }
        }
    }
}
