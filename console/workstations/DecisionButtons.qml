import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui

// "Deny" and "Approve" of one held install or file: disabled while its decision is on its way, with
// the spinner on the one decided last.
RowLayout {
    id: buttons

    property bool busy: false
    property bool spinning: false
    property string subject: ""

    signal approveClicked()
    signal denyClicked()

    spacing: 8

    BusyMark {
        Layout.preferredWidth: 24
        Layout.preferredHeight: 24
        running: buttons.spinning
        visible: buttons.spinning
    }
    Button {
        objectName: "denyButton"
        text: qsTr("Deny")
        enabled: !buttons.busy
        flat: true
        Material.foreground: Theme.danger
        Accessible.name: qsTr("Deny %1").arg(buttons.subject)
        onClicked: buttons.denyClicked()
    }
    Button {
        objectName: "approveButton"
        text: qsTr("Approve")
        enabled: !buttons.busy
        highlighted: true
        Material.accent: Theme.success
        Accessible.name: qsTr("Approve %1").arg(buttons.subject)
        onClicked: buttons.approveClicked()
    }
}
