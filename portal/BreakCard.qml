pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Break": take a break of a planned length, watch its timer, end it. The state is the portal's
// shared break, so the status bell follows it.
Card {
    id: card

    required property BreakState breakState
    property date now: new Date()
    property int minutes: 15

    title: qsTr("Break")
    menuName: qsTr("Break options")
    menuActions: [
        Action {
            text: qsTr("Refresh status")
            onTriggered: card.breakState.refresh()
        }
    ]

    Component.onCompleted: breakState.ensureLoaded()

    // Ticks only while a break runs and the card is shown.
    Timer {
        interval: 1000
        repeat: true
        running: card.breakState.onBreak && card.visible
        triggeredOnStart: true
        onTriggered: card.now = new Date()
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: !card.breakState.onBreak
        spacing: 8
        Label {
            text: qsTr("You are currently working.")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            text: qsTr("Take a break to stay fresh and productive.")
            color: Theme.textMuted
        }
        Label {
            text: qsTr("Break length")
            color: Theme.text
        }
        RowLayout {
            spacing: 6
            Repeater {
                model: [5, 15, 30, 60]
                delegate: Button {
                    required property int modelData
                    text: modelData + "m"
                    checkable: true
                    checked: card.minutes === modelData
                    highlighted: checked
                    onClicked: card.minutes = modelData
                }
            }
        }
        Button {
            objectName: "takeBreak"
            highlighted: true
            enabled: card.breakState.busyAction === ""
            text: card.breakState.busyAction === "start" ? qsTr("Starting…") : qsTr("Take a Break")
            onClicked: card.breakState.start(card.minutes)
        }
    }

    ColumnLayout {
        Layout.fillWidth: true
        visible: card.breakState.onBreak
        spacing: 8
        Label {
            text: qsTr("You are on a break.")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "breakTimer"
            text: card.breakState.timerText(card.now)
            color: Theme.text
            font.pixelSize: 30
            font.family: "monospace"
        }
        ProgressBar {
            id: progress
            Layout.fillWidth: true
            from: 0
            to: 1
            value: card.breakState.progress(card.now)
            Material.accent: card.breakState.overPlan(card.now) ? Theme.danger : Theme.accent
        }
        Label {
            objectName: "breakLine"
            Layout.fillWidth: true
            text: card.breakState.line(card.now)
            color: card.breakState.overPlan(card.now) ? Theme.danger : Theme.textMuted
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "endBreak"
            enabled: card.breakState.busyAction === ""
            text: card.breakState.busyAction === "end" ? qsTr("Ending…") : qsTr("End Break")
            onClicked: card.breakState.end()
        }
    }

    Label {
        Layout.fillWidth: true
        visible: card.breakState.errorText !== ""
        text: card.breakState.errorText
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
}
