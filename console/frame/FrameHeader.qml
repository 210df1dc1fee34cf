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

        IconButton {
            visible: header.narrow
            iconName: "menu"
            label: qsTr("Open navigation menu")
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

            IconButton {
                id: clearButton
                visible: search.text !== ""
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                iconName: "close"
                iconSize: 16
                label: qsTr("Clear search")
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

        IconButton {
            iconName: Theme.dark ? "light_mode" : "dark_mode"
            label: Theme.dark ? qsTr("Switch to light mode") : qsTr("Switch to dark mode")
            Accessible.name: qsTr("Toggle colour theme")
            onClicked: Theme.toggle()
        }

        IconButton {
            id: bell
            iconName: "notifications"
            label: qsTr("Notifications")
        }

        Button {
            flat: true
            text: qsTr("Korvane AI")
            visible: !header.narrow
            leftPadding: 36
            Icon {
                anchors.left: parent.left
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                name: "assistant"
                size: 18
                color: Theme.accent
            }
        }

        AdministratorAvatar {
            objectName: "headerAvatar"
            session: header.session
            size: 34
        }
    }
}
