import QtQuick
import QtQuick.Layouts
import KorvaneTeam.Workstations
import KorvaneTeam.Frame

// The status banners above the section, in their fixed order.
ColumnLayout {
    id: banners

    required property WorkstationStore store

    readonly property string liveStatus: store ? store.liveStatus : ""
    readonly property string errorText: store ? store.errorText : ""

    spacing: 0

    FrameBanner {
        objectName: "reconnectingBanner"
        Layout.fillWidth: true
        visible: banners.liveStatus === "reconnecting"
        tone: "warning"
        title: qsTr("Reconnecting to live status")
        message: qsTr("VM states below may be a few seconds behind until this reconnects.")
    }
    FrameBanner {
        objectName: "downBanner"
        Layout.fillWidth: true
        visible: banners.liveStatus === "down"
        tone: "danger"
        title: qsTr("Live status updates are not connected")
        message: qsTr("The states below are from the last successful load and are no longer updating. A VM could have gone offline or started failing since.")
        actionText: qsTr("Reconnect")
        onActionTriggered: banners.store.reconnectLiveStatus()
    }
    FrameBanner {
        objectName: "passwordBanner"
        Layout.fillWidth: true
        visible: banners.errorText !== "" && banners.store.passwordChangeRequired
        tone: "info"
        title: qsTr("Password change required")
        message: qsTr("%1 Open the profile menu at the bottom of the sidebar and choose Change Password.").arg(banners.errorText)
    }
    FrameBanner {
        objectName: "loadErrorBanner"
        Layout.fillWidth: true
        visible: banners.errorText !== "" && !banners.store.passwordChangeRequired
        tone: "danger"
        title: qsTr("Could not load virtual machines")
        message: qsTr("%1 The list below is not showing this estate.").arg(banners.errorText)
        actionText: banners.store && banners.store.loading ? qsTr("Retrying…") : qsTr("Retry")
        actionEnabled: !(banners.store && banners.store.loading)
        onActionTriggered: banners.store.reload()
    }
}
