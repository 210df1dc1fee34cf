import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// Qt 6.4 cannot load this view by URL under `pragma ComponentBehavior: Bound`, so qmllint's unqualified
// check is off here; the delegates take their rows through required properties.
// qmllint disable unqualified

// The workstation panel's `software` tab: installs waiting for approval (with the snapshot taken when
// the install was held), today's installed and removed apps, and the installed apps with a search.
Item {
    id: tab

    required property ApiClient api
    required property string vmId
    required property bool canManage
    readonly property SoftwareTabModel viewModel: software

    implicitHeight: column.implicitHeight + 32

    SoftwareTabModel {
        id: software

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
                text: software.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }

            TabSectionHeading { text: qsTr("Waiting for approval") }
            Label {
                objectName: "waitingState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !software.loaded ? qsTr("Loading…")
                      : software.waiting.length === 0 ? qsTr("No installs are waiting. New installs on this computer will appear here.")
                      : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }
            Repeater {
                objectName: "waitingList"
                model: software.waiting

                delegate: Rectangle {
                    id: card

                    required property var modelData
                    readonly property bool busy: software.busyIds.indexOf(modelData.id) >= 0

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
                            altText: qsTr("What was being installed")
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2

                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.processName
                                textFormat: Text.PlainText
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: card.modelData.publisher !== ""
                                text: qsTr("Publisher: %1").arg(card.modelData.publisher)
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.textMuted
                            }
                            Label {
                                Layout.fillWidth: true
                                visible: card.modelData.filePath !== ""
                                text: card.modelData.filePath
                                textFormat: Text.PlainText
                                elide: Text.ElideMiddle
                                maximumLineCount: 1
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                            Label {
                                Layout.fillWidth: true
                                text: card.modelData.who + " · " + card.modelData.when
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                        }
                        DecisionButtons {
                            visible: tab.canManage
                            busy: card.busy
                            spinning: software.spinnerId === card.modelData.id
                            subject: card.modelData.processName
                            onApproveClicked: software.approve(card.modelData.id)
                            onDenyClicked: software.deny(card.modelData.id)
                        }
                    }
                }
            }

            TabSectionHeading {
                Layout.topMargin: 8
                text: software.dailyHeading
            }
            Label {
                objectName: "dailyState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !software.loaded ? qsTr("Loading…")
                      : software.dailyInstalled.length === 0 && software.dailyRemoved.length === 0 ? qsTr("Nothing was installed or removed today.")
                      : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                model: software.dailyInstalled

                delegate: RowLayout {
                    id: installedRow

                    required property var modelData

                    Layout.fillWidth: true
                    spacing: 8

                    Label {
                        text: installedRow.modelData.name
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: installedRow.modelData.publisher + (installedRow.modelData.version !== "" ? " · " + installedRow.modelData.version : "")
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textMuted
                    }
                    ToneChip { text: qsTr("installed"); tone: "success" }
                }
            }
            Repeater {
                model: software.dailyRemoved

                delegate: RowLayout {
                    id: removedRow

                    required property var modelData

                    Layout.fillWidth: true
                    spacing: 8

                    Label {
                        text: removedRow.modelData.name
                        textFormat: Text.PlainText
                        color: Theme.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: removedRow.modelData.publisher
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textMuted
                    }
                    ToneChip { text: qsTr("removed"); tone: "neutral" }
                }
            }

            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: 8

                TabSectionHeading {
                    objectName: "appsHeading"
                    Layout.fillWidth: true
                    text: software.appsHeading
                }
                TextField {
                    objectName: "appSearch"
                    Layout.preferredWidth: 240
                    placeholderText: qsTr("Search installed apps…")
                    Accessible.name: qsTr("Search installed apps")
                    onTextChanged: software.search = text
                }
            }
            Label {
                objectName: "appsState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !software.loaded ? qsTr("Loading…") : software.appsEmptyText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }
            Repeater {
                objectName: "appsList"
                model: software.apps

                delegate: RowLayout {
                    id: appRow

                    required property var modelData

                    Layout.fillWidth: true
                    spacing: 8

                    Label {
                        text: appRow.modelData.name
                        textFormat: Text.PlainText
                        font.weight: Font.Bold
                        color: Theme.text
                    }
                    ToneChip {
                        visible: appRow.modelData.isNew
                        text: qsTr("new")
                        tone: "success"
                    }
                    Label {
                        Layout.fillWidth: true
                        text: appRow.modelData.publisher
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.textMuted
                    }
                    Label {
                        text: appRow.modelData.version
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
            }
        }
    }
}
