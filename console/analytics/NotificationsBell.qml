pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Analytics

// The header's bell: the number of current problems as a badge, and a panel listing them. A press
// anywhere outside the bell and the panel closes the panel.
ToolButton {
    id: bell

    required property WorkstationStore store
    property var lockedOut: []
    property var maintenance: []
    property var pendingInstalls: []
    property var pendingFileTransfers: []

    readonly property ProblemsModel problems: problemsModel
    readonly property bool panelOpen: panel.opened

    Accessible.name: problemsModel.tooltip
    ToolTip.visible: hovered && !panel.visible
    ToolTip.text: problemsModel.tooltip

    onClicked: panel.visible ? panel.close() : panel.open()

    ProblemsModel {
        id: problemsModel
        store: bell.store
        lockedOut: bell.lockedOut
        maintenance: bell.maintenance
        pendingInstalls: bell.pendingInstalls
        pendingFileTransfers: bell.pendingFileTransfers
    }

    Icon {
        anchors.centerIn: parent
        name: "notifications"
        size: 20
        color: Theme.text
    }

    Rectangle {
        objectName: "bellBadge"
        visible: problemsModel.count > 0
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.topMargin: 4
        anchors.rightMargin: 2
        width: Math.max(16, badgeText.implicitWidth + 8)
        height: 16
        radius: 8
        color: Theme.danger
        Label {
            id: badgeText
            anchors.centerIn: parent
            text: problemsModel.count > 99 ? "99+" : String(problemsModel.count)
            color: "white"
            font.pixelSize: 10
            font.weight: Font.Bold
        }
    }

    Popup {
        id: panel
        objectName: "notificationsPanel"
        y: bell.height + 6
        x: Math.min(0, bell.width - width)
        width: 400
        height: Math.min(content.implicitHeight + topPadding + bottomPadding, 560)
        padding: 0
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            color: Theme.surface
            border.color: Theme.border
            radius: 10
        }

        ScrollView {
            id: scroll
            anchors.fill: parent
            contentWidth: availableWidth

            ColumnLayout {
                id: content
                width: scroll.availableWidth
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    Label {
                        text: qsTr("Notifications")
                        color: Theme.text
                        font.pixelSize: 15
                        font.weight: Font.DemiBold
                    }
                    Label {
                        objectName: "panelCount"
                        text: String(problemsModel.count)
                        color: Theme.textMuted
                    }
                    Item { Layout.fillWidth: true }
                }
                Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.border }

                ColumnLayout {
                    objectName: "stateError"
                    visible: problemsModel.panelState === "error"
                    Layout.fillWidth: true
                    Layout.margins: 14
                    spacing: 4
                    Label { text: qsTr("Could not check for problems"); color: Theme.danger; font.weight: Font.DemiBold }
                    Label {
                        Layout.fillWidth: true
                        text: problemsModel.errorText
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.text
                    }
                    Label {
                        Layout.fillWidth: true
                        text: qsTr("This is not the same as there being none.")
                        wrapMode: Text.Wrap
                        color: Theme.textMuted
                    }
                }
                Label {
                    objectName: "stateLoading"
                    visible: problemsModel.panelState === "loading"
                    Layout.margins: 14
                    text: qsTr("Checking the estate…")
                    color: Theme.textMuted
                }
                ColumnLayout {
                    objectName: "stateClear"
                    visible: problemsModel.panelState === "clear"
                    Layout.fillWidth: true
                    Layout.margins: 14
                    spacing: 4
                    Label { text: qsTr("Nothing to report"); color: Theme.text; font.weight: Font.DemiBold }
                    Label { text: problemsModel.checkedText; color: Theme.textMuted }
                }

                Repeater {
                    model: problemsModel.panelState === "list" ? problemsModel : null

                    RowLayout {
                        id: problemRow
                        required property string kind
                        required property string severity
                        required property string title
                        required property string body
                        readonly property string tone: severity === "error" ? "danger" : severity === "warning" ? "warning" : "info"
                        readonly property string glyph: {
                            switch (kind) {
                            case "tamperLockout": return "⚿";
                            case "tailscaleMismatch": return "⇄";
                            case "installPending": return "⇩";
                            case "fileTransferPending": return "⇪";
                            case "maintenanceMode": return "⚒";
                            case "tailscaleUnverified": return "?";
                            case "breakOverstay": return "⌛";
                            case "breakActive": return "☕";
                            case "liveStatusDown": return "↯";
                            case "captureFailed": return "▢";
                            case "vmError": return "!";
                            case "vmSilent": return "○";
                            default: return "↑";
                            }
                        }
                        Layout.fillWidth: true
                        Layout.leftMargin: 14
                        Layout.rightMargin: 14
                        Layout.topMargin: 10
                        spacing: 10

                        Rectangle {
                            Layout.alignment: Qt.AlignTop
                            Layout.preferredWidth: 26
                            Layout.preferredHeight: 26
                            radius: 13
                            color: Tone.tint(problemRow.tone, Theme.dark ? 0.25 : 0.14)
                            Label {
                                anchors.centerIn: parent
                                text: problemRow.glyph
                                color: Tone.color(problemRow.tone)
                                font.weight: Font.Bold
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                Layout.fillWidth: true
                                text: problemRow.title
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.text
                                font.weight: Font.DemiBold
                            }
                            Label {
                                Layout.fillWidth: true
                                text: problemRow.body
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: Theme.textMuted
                                font.pixelSize: 12
                            }
                        }
                    }
                }

                Label {
                    Layout.fillWidth: true
                    Layout.margins: 14
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                    font.pixelSize: 11
                    text: qsTr("The current state of the machines on this page. The product has no alert history yet, so nothing here is a record of something already dealt with.")
                }
            }
        }
    }
}
