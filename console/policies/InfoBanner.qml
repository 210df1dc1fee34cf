import QtQuick
import QtQuick.Controls
import KorvaneTeam.Ui

// A framed line of text: a bold lead followed by plain text, in a tone ("info", "warning", "danger").
Rectangle {
    id: banner

    property string lead: ""
    property string text: ""
    property string tone: "info"
    readonly property color toneColor: tone === "danger" ? Theme.danger : tone === "warning" ? Theme.warning
                                     : tone === "success" ? Theme.success : Theme.info

    implicitHeight: label.implicitHeight + 20
    radius: 6
    color: Qt.alpha(toneColor, 0.10)
    border.color: Qt.alpha(toneColor, 0.6)

    Label {
        id: label
        anchors.fill: parent
        anchors.margins: 10
        text: (banner.lead !== "" ? "<b>" + banner.plain(banner.lead) + "</b>" : "") + banner.plain(banner.text)
        textFormat: Text.StyledText
        color: Theme.text
        wrapMode: Text.Wrap
    }

    function plain(s) {
        return String(s).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;");
    }
}
