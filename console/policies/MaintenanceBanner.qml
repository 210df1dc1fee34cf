import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// Shown while the edited switches have maintenance mode on.
Rectangle {
    id: banner

    property bool compact: false

    implicitHeight: column.implicitHeight + 20
    radius: 6
    color: Qt.alpha(Theme.warning, 0.12)
    border.color: Theme.warning

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 2
        Label {
            Layout.fillWidth: true
            text: qsTr("Maintenance mode ON — protection suspended.")
            textFormat: Text.PlainText
            color: Theme.text
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            visible: !banner.compact
            text: qsTr("Any tamper lock is released and new ones are suppressed for this scope. Turn it OFF to resume Anti-Tamper.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }
    }
}
