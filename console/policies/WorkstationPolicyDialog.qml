import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui

// One workstation's policy tab and guard panel, as the workstation page shows them.
Dialog {
    id: dialog

    required property ApiClient api
    property string workstationId: ""
    property bool policyEditable: false
    property bool guardEditable: false

    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(860, parent ? parent.width - 48 : 860)
    height: Math.min(760, parent ? parent.height - 48 : 760)
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surface
    standardButtons: Dialog.Close

    ColumnLayout {
        anchors.fill: parent
        spacing: 12
        TabBar {
            id: tabs
            Layout.fillWidth: true
            TabButton { text: qsTr("Policy") }
            TabButton { text: qsTr("GitHub Guard & controls") }
        }
        Loader {
            id: page
            Layout.fillWidth: true
            Layout.fillHeight: true
        }
    }

    // The tab's view is made when shown and dropped when the dialog closes, so each opening reads afresh.
    function showTab() {
        if (!dialog.opened || dialog.workstationId === "") {
            page.source = "";
            return;
        }
        const properties = { api: dialog.api, workstationId: dialog.workstationId };
        if (tabs.currentIndex === 0) {
            properties.editable = dialog.policyEditable;
            page.setSource("qrc:/KorvaneTeam/Policies/PolicyTab.qml", properties);
        } else {
            properties.editable = dialog.guardEditable;
            page.setSource("qrc:/KorvaneTeam/Policies/GuardPanel.qml", properties);
        }
    }

    onOpened: showTab()
    onClosed: page.source = ""
    Connections {
        target: tabs
        function onCurrentIndexChanged() { dialog.showTab(); }
    }
}
