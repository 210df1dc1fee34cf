import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// qmllint disable unqualified

// One limit on a computer: how much is used, in the limit's colour, and the actions its owner allows.
Rectangle {
    id: card

    required property var entry
    property bool canManage: false
    property bool busy: false
    property bool locked: false

    signal moreTimeRequested(int minutes)
    signal restartRequested()
    signal changeRequested()
    signal removeRequested()

    implicitHeight: column.implicitHeight + 24
    radius: 8
    color: Theme.surface
    border.color: Tone.tint(card.entry.tone, 0.6)
    Accessible.role: Accessible.Grouping
    Accessible.name: card.entry.name

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            spacing: 8

            Icon {
                name: card.entry.kind === "App" ? "computer" : "dns"
                size: 18
                color: Tone.color(card.entry.tone)
            }
            Label {
                objectName: "limitName"
                Layout.fillWidth: true
                text: card.entry.name
                textFormat: Text.PlainText
                font.weight: Font.DemiBold
                elide: Text.ElideRight
                color: Theme.text
            }
            ToneChip { text: card.entry.repeatText; tone: "neutral" }
            ToneChip { visible: card.entry.allComputers; text: qsTr("all computers"); tone: "info" }
            ToneChip { visible: card.entry.off; text: qsTr("off"); tone: "neutral" }
            Label {
                objectName: "limitState"
                text: card.entry.stateText
                textFormat: Text.PlainText
                color: card.entry.exhausted ? Theme.danger : Theme.text
                font.weight: Font.DemiBold
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 8
            radius: 4
            color: Tone.tint(card.entry.tone, 0.18)
            Accessible.role: Accessible.ProgressBar
            Accessible.name: qsTr("%1 % used").arg(Math.round(card.entry.percent))

            Rectangle {
                objectName: "usedBar"
                width: parent.width * card.entry.percent / 100
                height: parent.height
                radius: 4
                color: Tone.color(card.entry.tone)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 4

            Label {
                objectName: "usedLine"
                Layout.fillWidth: true
                text: card.entry.usedText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
                font.pixelSize: 12
            }
            BusyMark {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                running: card.busy
                visible: card.busy
            }
            Repeater {
                model: card.canManage ? [15, 30, 60] : []

                delegate: Button {
                    required property int modelData

                    text: qsTr("+%1 min").arg(modelData)
                    flat: true
                    font.pixelSize: 12
                    enabled: !card.locked
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Give this computer %1 more minutes for now").arg(modelData)
                    ToolTip.delay: 400
                    onClicked: card.moreTimeRequested(modelData)
                }
            }
            IconButton {
                objectName: "restartButton"
                visible: card.canManage && card.entry.canRestart
                enabled: !card.locked
                iconName: "refresh"
                label: qsTr("Start over with the full time")
                onClicked: card.restartRequested()
            }
            IconButton {
                objectName: "changeButton"
                visible: card.canManage && card.entry.own
                enabled: !card.locked
                iconName: "settings"
                label: qsTr("Change this limit")
                Accessible.name: qsTr("Change the limit on %1").arg(card.entry.target)
                onClicked: card.changeRequested()
            }
            IconButton {
                objectName: "removeButton"
                visible: card.canManage && card.entry.own
                enabled: !card.locked
                iconName: "delete"
                iconColor: Theme.danger
                label: qsTr("Remove this limit")
                Accessible.name: qsTr("Remove the limit on %1").arg(card.entry.target)
                onClicked: card.removeRequested()
            }
        }
    }
}
