pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The panel's Activity: the workstation's ten latest audit events. A failed load says so, and that it
// is not the same as no activity.
ColumnLayout {
    id: activityTab

    required property PanelActivityModel activity
    readonly property bool failed: activity.errorText !== "" && !activity.loading

    spacing: 8

    Label {
        text: qsTr("RECENT ACTIVITY")
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.letterSpacing: 0.8
        Accessible.role: Accessible.Heading
    }

    Label {
        objectName: "activityState"
        Layout.fillWidth: true
        visible: activityTab.activity.loading || (!activityTab.failed && activityTab.activity.count === 0)
        text: activityTab.activity.loading ? qsTr("Loading…") : qsTr("No activity recorded")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }

    ColumnLayout {
        objectName: "activityFailure"
        Layout.fillWidth: true
        visible: activityTab.failed
        spacing: 4

        Label {
            text: qsTr("Could not load activity")
            textFormat: Text.PlainText
            color: Theme.danger
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: activityTab.activity.errorText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("This is not the same as no activity having been recorded.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
        }
    }

    Repeater {
        model: activityTab.failed || activityTab.activity.loading ? null : activityTab.activity
        delegate: Rectangle {
            id: event

            required property string title
            required property string detail
            required property string time
            required property bool failed

            objectName: "activityRow"
            Layout.fillWidth: true
            implicitHeight: eventRow.implicitHeight + 16
            radius: 6
            color: failed ? Tone.tint("danger", Theme.dark ? 0.16 : 0.07) : "transparent"
            Accessible.role: Accessible.ListItem
            Accessible.name: title + ", " + detail + ", " + time

            RowLayout {
                id: eventRow

                anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                spacing: 10

                Rectangle {
                    Layout.alignment: Qt.AlignTop
                    Layout.topMargin: 5
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: event.failed ? Theme.danger : Theme.info
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: event.title
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: event.detail
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Label {
                    Layout.alignment: Qt.AlignTop
                    text: event.time
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    font.pixelSize: 12
                }
            }
        }
    }
}
