import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui

// A one-line message under a screen's heading. Success and information notices step aside on their
// own; an error stays until the user dismisses it or a newer notice replaces it.
Item {
    id: notice

    // Shown text and tone ("success", "information" or "error"); change them with show() and clear().
    readonly property string text: current.text
    readonly property string tone: current.tone
    readonly property bool shown: current.text !== ""
    // How long success and information notices stay, in milliseconds.
    property int autoDismissInterval: 6000
    readonly property color toneColor: current.tone === "success" ? Theme.success
                                     : current.tone === "error" ? Theme.danger : Theme.info

    // The user closed the notice.
    signal dismissed()

    function show(message, tone) {
        const known = tone === "success" || tone === "error";
        current.tone = known ? tone : "information";
        current.text = message === undefined || message === null ? "" : String(message);
        if (current.text !== "" && current.tone !== "error")
            dismissTimer.restart();
        else
            dismissTimer.stop();
    }

    function clear() {
        dismissTimer.stop();
        current.text = "";
    }

    visible: shown
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.foreground: Theme.text
    implicitWidth: row.implicitWidth + row.anchors.leftMargin + row.anchors.rightMargin
    implicitHeight: shown ? Math.max(40, row.implicitHeight + 4) : 0

    Accessible.role: current.tone === "error" ? Accessible.AlertMessage : Accessible.StaticText
    Accessible.name: current.text

    QtObject {
        id: current

        property string text: ""
        property string tone: "information"
    }

    Timer {
        id: dismissTimer

        interval: notice.autoDismissInterval
        onTriggered: notice.clear()
    }

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: Qt.rgba(notice.toneColor.r, notice.toneColor.g, notice.toneColor.b, Theme.dark ? 0.18 : 0.1)
        border.color: Qt.rgba(notice.toneColor.r, notice.toneColor.g, notice.toneColor.b, 0.35)

        Rectangle {
            width: 4
            radius: 2
            anchors { left: parent.left; top: parent.top; bottom: parent.bottom; margins: 1 }
            color: notice.toneColor
        }
    }

    RowLayout {
        id: row

        anchors { fill: parent; leftMargin: 14; rightMargin: 4 }
        spacing: 8

        Label {
            id: message

            objectName: "noticeText"
            Layout.fillWidth: true
            text: notice.text
            color: Theme.text
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            verticalAlignment: Text.AlignVCenter

            HoverHandler { id: messageHover }
            ToolTip.visible: message.truncated && messageHover.hovered
            ToolTip.text: notice.text
        }

        IconButton {
            objectName: "dismissButton"
            iconName: "close"
            iconSize: 18
            implicitWidth: 36
            implicitHeight: 36
            label: qsTr("Dismiss")
            onClicked: {
                notice.clear();
                notice.dismissed();
            }
        }
    }
}
