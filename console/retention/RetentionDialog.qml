import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Retention

// "Storage & retention" for one kind, opened from a browser's retention badge.
Dialog {
    id: dialog

    required property ApiClient api
    property string kind: "recordings"
    property bool canManage: false

    title: qsTr("Storage & retention")
    modal: true
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(620, parent ? parent.width - 48 : 620)
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    standardButtons: Dialog.Close
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.background: Theme.surface

    RetentionPanel {
        objectName: "retentionDialogPanel"
        width: parent.width
        api: dialog.api
        kinds: [dialog.kind]
        canManage: dialog.canManage
        // Read each time the dialog opens.
        active: dialog.visible
    }
}
