import QtQuick
import KorvaneTeam.Core
import KorvaneTeam.Frame

// The administrators' console. Sign-in and the frame arrive with their own work; until then the
// console says so plainly.
PlaceholderPage {
    required property WindowContext context

    heading: qsTr("KorvaneTeam console")
    explanation: qsTr("Sign-in and the console sections are not available in this build yet.")
}
