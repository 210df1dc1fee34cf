pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// "Work calendar": one month in UTC, Sunday first, days with activity marked.
Card {
    id: card

    required property EmployeeSession session
    property bool small: false

    title: qsTr("Work calendar")
    menuName: qsTr("Calendar options")
    menuActions: [
        Action {
            text: qsTr("Go to this month")
            enabled: !calendar.showingThisMonth
            onTriggered: calendar.goToThisMonth()
        },
        Action {
            text: qsTr("Refresh")
            onTriggered: calendar.reload()
        }
    ]

    WorkCalendar {
        id: calendar
        session: card.session
        Component.onCompleted: reload()
    }

    RowLayout {
        Layout.fillWidth: true
        ToolButton {
            text: "‹"
            Accessible.name: qsTr("Previous month")
            onClicked: calendar.previous()
        }
        Label {
            objectName: "monthLabel"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: calendar.monthLabel
            color: Theme.text
            font.weight: Font.DemiBold
        }
        ToolButton {
            text: "›"
            Accessible.name: qsTr("Next month")
            onClicked: calendar.next()
        }
    }

    GridLayout {
        Layout.fillWidth: true
        columns: 7
        rowSpacing: 4
        columnSpacing: 4

        Repeater {
            model: ["S", "M", "T", "W", "T", "F", "S"]
            delegate: Label {
                required property string modelData
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                color: Theme.textMuted
                font.pixelSize: 11
            }
        }
        Repeater {
            model: calendar.cells
            delegate: Rectangle {
                id: cell
                required property var modelData
                Layout.fillWidth: true
                Layout.preferredHeight: card.small ? 26 : 34
                radius: 6
                color: modelData.day === 0 ? "transparent" : modelData.worked ? Theme.success : Theme.surfaceRaised
                opacity: modelData.worked ? 0.85 : 1
                border.width: modelData.today ? 2 : 0
                border.color: Theme.accent
                Accessible.name: modelData.day === 0 ? "" : modelData.day + ": " + modelData.text
                Label {
                    anchors.centerIn: parent
                    visible: cell.modelData.day > 0
                    text: cell.modelData.day
                    color: cell.modelData.worked ? "white" : Theme.text
                    font.pixelSize: 12
                }
                ToolTip.text: modelData.text ?? ""
                ToolTip.visible: modelData.day > 0 && cellHover.hovered
                HoverHandler { id: cellHover }
            }
        }
    }

    Label {
        objectName: "calendarFooter"
        text: calendar.footer
        color: Theme.textMuted
    }
}
