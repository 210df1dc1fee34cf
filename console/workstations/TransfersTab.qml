import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// Qt 6.4 cannot load this view by URL under `pragma ComponentBehavior: Bound`, so qmllint's unqualified
// check is off here; the delegates take their rows through required properties.
// qmllint disable unqualified

// The workstation panel's `transfers` tab: archive uploads the agent held, waiting for a decision, and
// the earlier ones with their outcome.
Item {
    id: tab

    required property ApiClient api
    required property string vmId
    required property bool canManage
    readonly property TransfersTabModel viewModel: transfers

    TransfersTabModel {
        id: transfers

        api: tab.api
        vmId: tab.vmId
        active: tab.visible
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Label {
                objectName: "errorLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: transfers.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("Zip and other archive files are held when the employee tries to upload them on a website. Approving lets exactly that file be sent once, within 24 hours — they attach it again and it goes through.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }

            TabSectionHeading { text: qsTr("Waiting for approval") }
            Label {
                objectName: "waitingState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !transfers.loaded ? qsTr("Loading…")
                      : transfers.waiting.length === 0 ? qsTr("No files are waiting. A zip the employee tries to upload will appear here.")
                      : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }
            Repeater {
                objectName: "waitingList"
                model: transfers.waiting

                delegate: Rectangle {
                    id: card

                    required property var modelData

                    Layout.fillWidth: true
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: 8
                    color: Theme.surface
                    border.color: Theme.border

                    RowLayout {
                        id: cardRow

                        anchors.fill: parent
                        anchors.margins: 12
                        spacing: 12

                        SnapshotThumb {
                            screenshotRef: card.modelData.screenshotRef
                            altText: qsTr("The screen when the file was held")
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.fileName
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                            Label {
                                objectName: "fileDetails"
                                Layout.fillWidth: true
                                text: card.modelData.details
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.textMuted
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.who + " · " + card.modelData.when
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                            Label {
                                visible: card.modelData.digest !== ""
                                text: card.modelData.digest
                                textFormat: Text.PlainText
                                font.family: "monospace"
                                font.pixelSize: 12
                                color: Theme.textMuted
                                ToolTip.visible: digestHover.hovered
                                ToolTip.text: card.modelData.sha256
                                Accessible.description: card.modelData.sha256

                                HoverHandler { id: digestHover }
                            }
                        }
                        DecisionButtons {
                            visible: tab.canManage
                            busy: transfers.busyIds.indexOf(card.modelData.id) >= 0
                            spinning: transfers.spinnerId === card.modelData.id
                            subject: card.modelData.fileName
                            onApproveClicked: transfers.approve(card.modelData.id)
                            onDenyClicked: transfers.deny(card.modelData.id)
                        }
                    }
                }
            }

            TabSectionHeading {
                Layout.topMargin: 8
                text: qsTr("Earlier requests")
            }
            Label {
                objectName: "earlierState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !transfers.loaded ? qsTr("Loading…") : transfers.earlier.length === 0 ? qsTr("None yet.") : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                objectName: "earlierList"
                model: transfers.earlier

                delegate: RowLayout {
                    id: earlierRow

                    required property var modelData

                    Layout.fillWidth: true
                    spacing: 8

                    Label {
                        Layout.preferredWidth: 220
                        text: earlierRow.modelData.fileName
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: earlierRow.modelData.site
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textMuted
                    }
                    Label {
                        text: earlierRow.modelData.when
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                    ToneChip {
                        objectName: "statusBadge"
                        text: earlierRow.modelData.badge
                        tone: earlierRow.modelData.tone
                    }
                }
            }
        }
    }
}
