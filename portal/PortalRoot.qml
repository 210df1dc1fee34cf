import QtQuick
import QtQuick.Controls
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui

// The employee portal's mode. The portal is not built yet; the page says so and offers the way to
// the administrators' console.
PlaceholderPage {
    id: root

    required property WindowContext context
    required property ApiClient api

    heading: qsTr("Employee portal")
    explanation: qsTr("The employee portal is not available in this build yet.")

    Button {
        text: qsTr("Go to the administrators' console")
        onClicked: root.context.location.navigate("/")
    }
}
