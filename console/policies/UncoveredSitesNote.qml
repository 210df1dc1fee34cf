import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// The GitHub sites the account check cannot cover, with a button that adds the missing ones to the
// blocked list.
Rectangle {
    id: note

    property var missing: []
    property bool editable: true

    signal blockRequested()

    implicitHeight: column.implicitHeight + 20
    radius: 6
    color: Qt.alpha(Theme.warning, 0.10)
    border.color: Qt.alpha(Theme.warning, 0.6)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 10
        spacing: 6
        Label {
            Layout.fillWidth: true
            text: qsTr("github.dev and gist.github.com are not covered by the GitHub account check: neither shows which GitHub account is signed in, and nothing blocks them automatically.")
            textFormat: Text.PlainText
            color: Theme.text
            wrapMode: Text.Wrap
        }
        Button {
            objectName: "blockUncoveredButton"
            visible: note.editable
            text: qsTr("+ Block ") + note.missing.join(" & ")
            flat: true
            onClicked: note.blockRequested()
        }
    }
}
