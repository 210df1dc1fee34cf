import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// The title, the search, the fleet pill, the posture chip and the header's buttons.
Rectangle {
    id: header

    required property FrameViewModel frame
    required property ConsoleSession session
    property bool narrow: false

    signal navigationMenuRequested()

    implicitHeight: 64
    color: Theme.surface

    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.border
    }

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        spacing: 10

        ToolButton {
            visible: header.narrow
            text: "☰"
            font.pixelSize: 18
            Accessible.name: qsTr("Open navigation menu")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Open navigation menu")
            onClicked: header.navigationMenuRequested()
        }

        Label {
            objectName: "sectionTitle"
            text: header.frame.currentLabel
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            Layout.maximumWidth: 240
        }

        TextField {
            id: search
            objectName: "searchField"
            Layout.fillWidth: true
            Layout.maximumWidth: 380
            Layout.minimumWidth: 120
            placeholderText: qsTr("Search VMs or employees…")
            enabled: header.frame.searchEnabled
            text: header.frame.searchText
            rightPadding: clearButton.visible ? clearButton.width + 8 : 12
            onTextEdited: header.frame.searchText = text

            ToolButton {
                id: clearButton
                visible: search.text !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "✕"
                font.pixelSize: 12
                Accessible.name: qsTr("Clear search")
                onClicked: header.frame.searchText = ""
            }
        }

        Item { Layout.fillWidth: true }

        HeaderPill {
            objectName: "fleetPill"
            visible: header.frame.store !== null
            readonly property var summary: header.frame.store ? header.frame.store.fleetPill : ({})
            text: summary.label || ""
            tone: summary.tone || "neutral"
        }

        HeaderPill {
            objectName: "postureChip"
            visible: header.frame.postureKnown
            text: qsTr("%1/%2 controls enforced").arg(header.frame.enforcedCount).arg(header.frame.totalCount)
            tone: header.frame.enforcedCount === header.frame.totalCount ? "info" : "warning"
        }

        ToolButton {
            text: Theme.dark ? "☀" : "☾"
            font.pixelSize: 18
            Accessible.name: qsTr("Toggle colour theme")
            ToolTip.visible: hovered
            ToolTip.text: Theme.dark ? qsTr("Switch to light mode") : qsTr("Switch to dark mode")
            onClicked: Theme.toggle()
        }

        ToolButton {
            id: bell
            Accessible.name: qsTr("Notifications")
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Notifications")

            // A small drawn bell: the font has no glyph for one.
            Item {
                anchors.centerIn: parent
                width: 18
                height: 18
                Rectangle {
                    x: 3
                    y: 1
                    width: 12
                    height: 14
                    radius: 6
                    color: "transparent"
                    border.color: Theme.text
                    border.width: 2
                }
                Rectangle {
                    x: 1
                    y: 11
                    width: 16
                    height: 3
                    radius: 1.5
                    color: Theme.text
                }
                Rectangle {
                    x: 7
                    y: 15
                    width: 4
                    height: 3
                    radius: 2
                    color: Theme.text
                }
            }
        }

        Button {
            flat: true
            text: qsTr("Korvane AI")
            visible: !header.narrow
        }

        AdministratorAvatar {
            objectName: "headerAvatar"
            session: header.session
            size: 34
        }
    }
}
