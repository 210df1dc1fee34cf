pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// The workstation store's break notices, stacked over the content until dismissed.
ColumnLayout {
    id: notices

    required property WorkstationStore store

    spacing: 8

    Repeater {
        model: notices.store ? notices.store.notices : []

        delegate: Rectangle {
            id: notice

            required property var modelData

            Layout.fillWidth: true
            implicitHeight: content.implicitHeight + 24
            radius: 10
            color: Theme.surfaceRaised
            border.color: Theme.border

            RowLayout {
                id: content
                anchors.fill: parent
                anchors.margins: 12
                spacing: 8
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        Layout.fillWidth: true
                        text: notice.modelData.title
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                        wrapMode: Text.Wrap
                    }
                    Label {
                        Layout.fillWidth: true
                        text: notice.modelData.body
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        wrapMode: Text.Wrap
                    }
                }
                IconButton {
                    Layout.alignment: Qt.AlignTop
                    iconName: "close"
                    iconSize: 18
                    label: qsTr("Dismiss")
                    onClicked: notices.store.dismissNotice(notice.modelData.id)
                }
            }
        }
    }
}
