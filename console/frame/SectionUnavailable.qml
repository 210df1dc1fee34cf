import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Frame

// A section that cannot open because what decides it could not be read: the reason and a way to try
// again, never a page that pretends the section is off or empty.
Rectangle {
    id: page

    required property FrameViewModel frame
    required property string heading
    required property string message

    color: Theme.background

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 520)
        spacing: 12

        Label {
            Layout.fillWidth: true
            text: page.heading
            textFormat: Text.PlainText
            font.pixelSize: 26
            font.weight: Font.DemiBold
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
        }
        Label {
            objectName: "unavailableMessage"
            Layout.fillWidth: true
            text: page.message
            textFormat: Text.PlainText
            font.pixelSize: 15
            color: Theme.danger
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        Button {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Try again")
            onClicked: page.frame.retryDnsStatus()
        }
    }
}
