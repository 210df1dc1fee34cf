pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Monitoring consent": grant or withdraw the three consents.
PortalSection {
    id: section

    ProfileEditor {
        id: editor
        portal: section.portal
        context: section.context
    }

    Card {
        title: qsTr("Monitoring consent")
        Label {
            Layout.fillWidth: true
            text: qsTr("Three capabilities run only with your explicit consent, and only while your organization has also enabled them. You can withdraw any of them at any time, even if your organization leaves it switched on.")
            color: Theme.text
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("How quickly it takes effect. A new session is refused straight away. A session already running stops at this machine’s next policy check, which is at most five minutes — and it stops there too if the machine cannot reach the server at all. If you need it to stop this instant, close the session from your side or disconnect the machine from the network.")
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
    }

    Repeater {
        model: [
            { kind: "audio", label: qsTr("Audio (two-way)"), field: "audioConsentGrantedUtc",
              description: qsTr("Lets an authorized administrator listen to this machine's audio during a live monitoring session, and speak to it through its speakers. Both directions are covered by this one consent.") },
            { kind: "remote-control", label: qsTr("Remote control"), field: "remoteControlConsentGrantedUtc",
              description: qsTr("Lets an authorized administrator move this machine's mouse and use its keyboard during a live monitoring session.") },
            { kind: "microphone", label: qsTr("Microphone (voice call)"), field: "microphoneConsentGrantedUtc",
              description: qsTr("Lets an authorized administrator start a two-way voice call that opens this machine's microphone. Even with this granted, the microphone stays off until you actively accept a call — you are shown a prompt each time and can hang up or mute at any point.") }
        ]
        delegate: Card {
            id: consent
            required property var modelData
            readonly property var grantedAt: section.portal.profile[modelData.field] ?? null
            readonly property bool granted: grantedAt !== null && grantedAt !== ""
            readonly property bool busy: editor.consentBusy[modelData.kind] ?? false
            objectName: "consent_" + modelData.kind
            title: modelData.label
            menuName: qsTr("%1 options").arg(modelData.label)
            menuActions: [
                Action {
                    text: qsTr("Refresh status")
                    onTriggered: section.portal.refreshProfile()
                }
            ]
            Label {
                Layout.fillWidth: true
                text: consent.modelData.description
                color: Theme.textMuted
                wrapMode: Text.Wrap
            }
            RowLayout {
                Layout.fillWidth: true
                Rectangle {
                    radius: 10
                    height: 22
                    width: badge.implicitWidth + 16
                    color: consent.granted ? Theme.success : Theme.neutral
                    Label {
                        id: badge
                        anchors.centerIn: parent
                        text: consent.granted ? qsTr("Consented") : qsTr("Not consented")
                        color: "white"
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
                Label {
                    visible: consent.granted
                    text: qsTr("Granted %1").arg(Format.dateTime(consent.grantedAt ?? ""))
                    color: Theme.textMuted
                }
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "consentButton"
                    enabled: !consent.busy
                    text: consent.busy ? qsTr("Saving…")
                        : consent.granted ? qsTr("Withdraw %1 consent").arg(consent.modelData.label.toLowerCase())
                        : qsTr("Grant %1 consent").arg(consent.modelData.label.toLowerCase())
                    onClicked: editor.setConsent(consent.modelData.kind, !consent.granted)
                }
            }
            Label {
                Layout.fillWidth: true
                visible: text !== ""
                text: editor.consentErrors[consent.modelData.kind] ?? ""
                textFormat: Text.PlainText
                color: Theme.danger
                wrapMode: Text.Wrap
            }
        }
    }
}
