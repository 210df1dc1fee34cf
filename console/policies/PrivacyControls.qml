pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// "Privacy & Settings": the disclosed capabilities mirroring the global policy, what is consent-gated or
// excluded, and the compliance status.
ColumnLayout {
    id: privacy

    required property ApiClient api

    spacing: 16

    PrivacyControlsModel {
        id: controls
        objectName: "privacyControls"
        api: privacy.api
    }

    Label {
        text: qsTr("Privacy & Settings")
        textFormat: Text.PlainText
        color: Theme.text
        font.pixelSize: 19
        font.weight: Font.DemiBold
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 16

        Card {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            title: qsTr("Privacy Controls")
            subtitle: qsTr("Capabilities mirror the global policy — change them on the Policies page")

            Label {
                objectName: "enabledCount"
                text: qsTr("%1 of 9 enabled").arg(controls.enabledCount)
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Repeater {
                model: controls
                delegate: ItemDelegate {
                    id: row
                    required property int index
                    required property string label
                    required property bool followsPolicy
                    required property bool on
                    required property string status
                    required property string description
                    required property var configuration
                    required property string compliance
                    Layout.fillWidth: true
                    objectName: "privacyRow" + index
                    onClicked: {
                        detail.entry = { label: row.label, status: row.status, on: row.on, description: row.description,
                                         configuration: row.configuration, compliance: row.compliance };
                        detail.open();
                    }
                    contentItem: RowLayout {
                        spacing: 12
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                text: row.label
                                textFormat: Text.PlainText
                                color: Theme.text
                            }
                            Label {
                                text: row.followsPolicy ? qsTr("Set on the Policies page") : qsTr("Policy locked")
                                textFormat: Text.PlainText
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                        }
                        StatusPill {
                            text: row.status
                            on: row.on
                        }
                    }
                }
            }
        }

        ColumnLayout {
            Layout.preferredWidth: 320
            Layout.alignment: Qt.AlignTop
            spacing: 16

            Card {
                Layout.fillWidth: true
                title: qsTr("Capabilities & Restrictions")
                Label { text: qsTr("CONSENT-GATED"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12; font.weight: Font.DemiBold }
                Repeater {
                    model: [qsTr("Audio — two-way listen & talk"), qsTr("Remote mouse & keyboard control")]
                    delegate: Label { required property string modelData; text: "• " + modelData; textFormat: Text.PlainText; color: Theme.text }
                }
                Label { text: qsTr("EXCLUDED BY DESIGN"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12; font.weight: Font.DemiBold }
                Repeater {
                    model: [qsTr("Clipboard access"), qsTr("File transfer"), qsTr("Webcam monitoring"),
                            qsTr("Audio recording to disk"), qsTr("Hidden or stealth monitoring")]
                    delegate: Label { required property string modelData; text: "• " + modelData; textFormat: Text.PlainText; color: Theme.text }
                }
            }

            Card {
                Layout.fillWidth: true
                title: qsTr("Compliance Status")
                Repeater {
                    model: [
                        { label: qsTr("GDPR Art. 13"), ok: true },
                        { label: qsTr("CCPA Disclosure"), ok: true },
                        { label: qsTr("Audit Logging"), ok: true },
                        { label: qsTr("Consent Framework"), ok: !controls.screenRecordingOn }
                    ]
                    delegate: RowLayout {
                        id: compliance
                        required property var modelData
                        Layout.fillWidth: true
                        Label {
                            Layout.fillWidth: true
                            text: compliance.modelData.label
                            textFormat: Text.PlainText
                            color: Theme.text
                        }
                        Label {
                            objectName: "compliance_" + compliance.modelData.label
                            text: compliance.modelData.ok ? qsTr("Compliant") : qsTr("Review needed")
                            textFormat: Text.PlainText
                            color: compliance.modelData.ok ? Theme.success : Theme.warning
                        }
                    }
                }
            }
        }
    }

    Label {
        Layout.fillWidth: true
        text: qsTr("KorvaneTeam is designed exclusively for authorized monitoring of company-provided virtual machines. All monitoring is transparent and disclosed to employees.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    Dialog {
        id: detail
        objectName: "privacyDetail"
        property var entry: ({ label: "", status: "", on: false, description: "", configuration: [], compliance: "" })
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: Math.min(560, parent ? parent.width - 48 : 560)
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        Material.theme: Theme.dark ? Material.Dark : Material.Light
        Material.background: Theme.surface
        standardButtons: Dialog.Close

        ColumnLayout {
            width: parent.width
            spacing: 10
            RowLayout {
                spacing: 8
                Label {
                    text: detail.entry.label
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                }
                StatusPill {
                    text: detail.entry.status
                    on: detail.entry.on
                }
                Label {
                    text: qsTr("POLICY LOCKED")
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 10
                    font.weight: Font.Bold
                }
            }
            Label {
                Layout.fillWidth: true
                text: detail.entry.description
                textFormat: Text.PlainText
                color: Theme.text
                wrapMode: Text.Wrap
            }
            Label {
                text: qsTr("CONFIGURATION")
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.pixelSize: 12
                font.weight: Font.DemiBold
            }
            Repeater {
                model: detail.entry.configuration
                delegate: RowLayout {
                    id: configRow
                    required property var modelData
                    Layout.fillWidth: true
                    Label {
                        Layout.preferredWidth: 200
                        text: configRow.modelData.label
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: configRow.modelData.value
                        textFormat: Text.PlainText
                        color: Theme.text
                        wrapMode: Text.Wrap
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: detail.entry.compliance
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.italic: true
                wrapMode: Text.Wrap
            }
        }
    }
}
