import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Employees

// qmllint disable unqualified

// One employee's monitoring history: who they are, the sessions and denied attempts counted from the
// workstation's first 25 audit events, and those events.
Drawer {
    id: drawer

    required property EmployeeHistory history
    // The row the drawer shows: {vmId, employee, initials, dept, email, vm, statusLabel, statusTone, lastSeen}.
    property var row: ({})

    edge: Qt.RightEdge
    width: Math.min(480, parent ? parent.width : 480)
    height: parent ? parent.height : 600
    modal: true
    dim: true
    parent: Overlay.overlay
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surface

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            AccountAvatar {
                implicitWidth: 44
                implicitHeight: 44
                initials: drawer.row.initials ?? "?"
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    objectName: "historyName"
                    Layout.fillWidth: true
                    text: drawer.row.employee ?? ""
                    textFormat: Text.PlainText
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                    color: Theme.text
                }
                Label {
                    Layout.fillWidth: true
                    text: (drawer.row.dept ?? "") + " · " + (drawer.row.email ?? "")
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.textMuted
                }
                RowLayout {
                    spacing: 6

                    StatusBadge {
                        label: drawer.row.statusLabel ?? ""
                        tone: drawer.row.statusTone ?? "neutral"
                    }
                    Label {
                        text: drawer.row.vm ?? ""
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
            }
            IconButton {
                iconName: "close"
                label: qsTr("Close")
                onClicked: drawer.close()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            FigureTile {
                objectName: "sessionsFigure"
                Layout.fillWidth: true
                label: qsTr("Sessions Started")
                value: drawer.history.sessionsText
            }
            FigureTile {
                objectName: "deniedFigure"
                Layout.fillWidth: true
                label: qsTr("Denied Attempts")
                value: drawer.history.deniedText
            }
            FigureTile {
                Layout.fillWidth: true
                label: qsTr("Last Seen")
                value: drawer.row.lastSeen ?? ""
            }
        }

        TabSectionHeading { text: qsTr("MONITORING HISTORY") }

        ColumnLayout {
            Layout.fillWidth: true
            visible: drawer.history.loading || drawer.history.errorText !== "" || drawer.history.events.length === 0
            spacing: 4

            Label {
                objectName: "historyState"
                Layout.fillWidth: true
                text: drawer.history.loading ? qsTr("Loading activity…")
                      : drawer.history.errorText !== "" ? qsTr("Could not load activity")
                      : qsTr("No monitoring sessions recorded")
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                color: drawer.history.errorText !== "" ? Theme.danger : Theme.text
            }
            Label {
                Layout.fillWidth: true
                visible: !drawer.history.loading
                text: drawer.history.errorText !== ""
                      ? drawer.history.errorText + "\n" + qsTr("This is not the same as \"no sessions recorded\".")
                      : qsTr("Activity will appear here once a session is started")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.textMuted
            }
        }

        ListView {
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 6
            model: drawer.history.events
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: eventRow

                required property var modelData

                width: ListView.view.width
                implicitHeight: eventColumn.implicitHeight + 16
                radius: 6
                color: modelData.failed ? Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, 0.1) : Theme.surfaceRaised

                RowLayout {
                    anchors.fill: parent
                    anchors.margins: 8
                    spacing: 8

                    Rectangle {
                        Layout.alignment: Qt.AlignTop
                        Layout.topMargin: 5
                        width: 8
                        height: 8
                        radius: 4
                        color: eventRow.modelData.failed ? Theme.danger : Theme.info
                    }
                    ColumnLayout {
                        id: eventColumn

                        Layout.fillWidth: true
                        spacing: 4

                        Label {
                            Layout.fillWidth: true
                            text: eventRow.modelData.title
                            textFormat: Text.PlainText
                            font.weight: Font.DemiBold
                            elide: Text.ElideRight
                            color: Theme.text
                        }
                        RowLayout {
                            spacing: 14

                            Repeater {
                                model: [{ label: qsTr("Time"), value: eventRow.modelData.time },
                                        { label: qsTr("Date"), value: eventRow.modelData.date },
                                        { label: qsTr("Source"), value: eventRow.modelData.source }]

                                delegate: ColumnLayout {
                                    id: field

                                    required property var modelData

                                    spacing: 0

                                    Label {
                                        text: field.modelData.label
                                        textFormat: Text.PlainText
                                        font.capitalization: Font.AllUppercase
                                        font.pixelSize: 10
                                        color: Theme.textMuted
                                    }
                                    Label {
                                        text: field.modelData.value
                                        textFormat: Text.PlainText
                                        font.pixelSize: 12
                                        color: Theme.text
                                    }
                                }
                            }
                        }
                    }
                    ToneChip {
                        Layout.alignment: Qt.AlignTop
                        text: eventRow.modelData.result
                        tone: eventRow.modelData.failed ? "danger" : "success"
                    }
                }
            }
        }

        Label {
            Layout.fillWidth: true
            text: qsTr("All monitoring sessions are logged and audited")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            color: Theme.textMuted
            font.pixelSize: 12
        }
    }
}
