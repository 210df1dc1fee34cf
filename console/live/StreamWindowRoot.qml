import QtQuick
import QtQuick.Controls
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui

// The pop-out stream window's mode. Live viewing is not built yet; the page names the workstation
// it was opened for and offers the way back to the console.
PlaceholderPage {
    id: root

    required property WindowContext context
    required property ApiClient api

    heading: root.context.location.queryValue("vmName") || qsTr("Stream window")
    explanation: qsTr("Live viewing is not available in this build yet.")

    Button {
        text: qsTr("Exit Stream")
        onClicked: root.context.location.navigate("/")
    }
}
