pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Security

// The Security Center: which controls the server really enforces, as it reports them, and the
// security violations. The posture is read once per opening and never shown from a cache.
Flickable {
    id: section

    required property ApiClient api
    property alias violations: violationsList.model

    contentHeight: page.implicitHeight + 48
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    ScrollBar.vertical: ScrollBar {}

    Component.onCompleted: posture.load()

    PostureModel {
        id: posture
        api: section.api
    }

    ColumnLayout {
        id: page
        x: 24
        y: 24
        width: section.width - 48
        spacing: 20

        Label {
            objectName: "heading"
            text: qsTr("Security Center")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "postureLoading"
            visible: posture.loading
            text: qsTr("Reading the security posture from the API...")
            color: Theme.textMuted
        }

        Rectangle {
            objectName: "postureFailure"
            visible: posture.errorText !== ""
            Layout.fillWidth: true
            implicitHeight: failure.implicitHeight + 24
            radius: 8
            color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, Theme.dark ? 0.18 : 0.08)
            ColumnLayout {
                id: failure
                anchors.fill: parent
                anchors.margins: 12
                Label {
                    text: qsTr("Security posture unavailable")
                    color: Theme.danger
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "postureFailureText"
                    Layout.fillWidth: true
                    text: posture.failureText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
            }
        }

        Rectangle {
            objectName: "verifiedPanel"
            visible: posture.loaded
            Layout.fillWidth: true
            implicitHeight: verified.implicitHeight + 32
            radius: 8
            color: Theme.surface
            border.color: Theme.border
            ColumnLayout {
                id: verified
                anchors.fill: parent
                anchors.margins: 16
                spacing: 4
                Label {
                    text: qsTr("VERIFIED CONTROLS")
                    color: Theme.textMuted
                    font.pixelSize: 12
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "postureFigures"
                    text: posture.figures
                    color: Theme.text
                    font.pixelSize: 28
                    font.weight: Font.Bold
                }
                Label {
                    objectName: "postureSentence"
                    Layout.fillWidth: true
                    text: posture.sentence
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.text
                }
                Label {
                    text: posture.readAtText
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }

        Rectangle {
            objectName: "controlsPanel"
            visible: posture.loaded
            Layout.fillWidth: true
            implicitHeight: controls.implicitHeight + 32
            radius: 8
            color: Theme.surface
            border.color: Theme.border
            ColumnLayout {
                id: controls
                property string openKey: ""
                anchors.fill: parent
                anchors.margins: 16
                spacing: 6
                Label {
                    text: qsTr("Security Controls")
                    color: Theme.text
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Reported by the backend. These are not switches: this page describes what the system does, it does not configure it.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                }
                Repeater {
                    model: posture.controls
                    delegate: ColumnLayout {
                        id: control
                        required property var modelData
                        readonly property bool open: controls.openKey === modelData.key
                        objectName: "control-" + modelData.key
                        Layout.fillWidth: true
                        spacing: 4
                        ItemDelegate {
                            objectName: "controlRow"
                            Layout.fillWidth: true
                            Accessible.name: control.modelData.label + ", " + control.modelData.chip
                            onClicked: controls.openKey = control.open ? "" : control.modelData.key
                            contentItem: RowLayout {
                                Label {
                                    Layout.fillWidth: true
                                    text: control.modelData.label
                                    textFormat: Text.PlainText
                                    color: Theme.text
                                }
                                ToneChip {
                                    objectName: "stateChip"
                                    text: control.modelData.chip
                                    tone: control.modelData.tone
                                }
                            }
                        }
                        ColumnLayout {
                            objectName: "controlDetails"
                            visible: control.open
                            Layout.fillWidth: true
                            Layout.leftMargin: 16
                            Layout.bottomMargin: 8
                            Label {
                                Layout.fillWidth: true
                                text: control.modelData.summary
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.text
                            }
                            Repeater {
                                model: control.modelData.facts
                                delegate: RowLayout {
                                    id: fact
                                    required property var modelData
                                    Label {
                                        text: fact.modelData.label + ":"
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                    }
                                    Label {
                                        objectName: "factValue"
                                        text: fact.modelData.value
                                        textFormat: Text.PlainText
                                        color: fact.modelData.tone === "bad" ? Theme.danger
                                             : fact.modelData.tone === "unknown" ? Theme.textMuted : Theme.text
                                        font.weight: fact.modelData.tone === "bad" ? Font.Bold : Font.Normal
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        ViolationsList {
            id: violationsList
            Layout.fillWidth: true
            api: section.api
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: statement.implicitHeight + 32
            radius: 8
            color: Theme.surfaceRaised
            border.color: Theme.border
            ColumnLayout {
                id: statement
                anchors.fill: parent
                anchors.margins: 16
                spacing: 6
                Label {
                    text: qsTr("Version 1 — Disclosed, Consent-Gated Monitoring")
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.weight: Font.DemiBold
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("KorvaneTeam is designed exclusively for authorized, transparent monitoring of company-provided virtual machines. Screen viewing is the default; sessions may be recorded to the server, and periodic task screenshots taken, when the owner enables those policies. Two further capabilities — two-way audio (listen and talk) and remote mouse and keyboard control — run only with the owner's policy enabled and the employee's own consent, granted from their portal and withdrawable at any time; the gate is enforced at the server on every session. Audio captures the machine's own output only — its microphone is never opened. File transfer, clipboard access, webcam capture, audio recording to disk, and hidden or stealth monitoring remain absent from the agent and the protocol — not features that happen to be switched off.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                }
            }
        }
    }
}
