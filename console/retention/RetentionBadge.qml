import QtQuick
import QtQuick.Controls
import KorvaneTeam.Net
import KorvaneTeam.Access
import KorvaneTeam.Retention

// The retention rule and stored size of one kind, in a browser's header. With `canManage` it is a button
// that opens the retention dialog for that kind; the figures are read again when the dialog closes.
Button {
    id: badge

    required property ApiClient api
    // "recordings" or "screenshots".
    required property string kind
    property bool canManage: false

    text: kind === "recordings" ? overview.recordingsBadge : overview.screenshotsBadge
    flat: true
    enabled: canManage
    font.pixelSize: 12
    hoverEnabled: true
    ToolTip.visible: canManage && hovered
    ToolTip.text: qsTr("Manage retention")
    Accessible.name: text

    RetentionOverviewModel {
        id: overview
        api: badge.api
    }

    // Whether the dialog may change the policy; read when it first opens.
    CapabilitySet {
        id: capabilities
        api: badge.api
    }

    onClicked: {
        capabilities.request();
        dialog.open();
    }

    RetentionDialog {
        id: dialog
        api: badge.api
        kind: badge.kind
        canManage: capabilities.loaded && capabilities.has("ManageDataRetention")
        onClosed: overview.reload()
    }
}
