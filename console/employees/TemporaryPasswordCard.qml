import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Employees

// The one-time display of a temporary password, with "Copy" and "Done".
ColumnLayout {
    id: card

    required property TemporaryPassword secret

    signal done()

    spacing: 12

    Label {
        objectName: "passwordTitle"
        Layout.fillWidth: true
        text: card.secret.title
        textFormat: Text.PlainText
        font.pixelSize: 16
        font.weight: Font.DemiBold
        color: Theme.text
        wrapMode: Text.Wrap
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: passwordText.implicitHeight + 20
            radius: 6
            color: Theme.surfaceRaised
            border.color: Theme.border

            TextEdit {
                id: passwordText

                objectName: "passwordText"
                anchors.fill: parent
                anchors.margins: 10
                text: card.secret.password
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                font.family: "monospace"
                font.pixelSize: 22
                color: Theme.text
                Accessible.name: qsTr("Temporary password")
            }
        }
        Button {
            objectName: "copyButton"
            text: card.secret.copied ? qsTr("Copied") : qsTr("Copy")
            onClicked: card.secret.copy()
        }
    }
    Label {
        Layout.fillWidth: true
        text: qsTr("Share this securely with the employee. It won't be shown again, and they'll be asked to set their own password on first sign-in.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textMuted
    }
    Button {
        objectName: "doneButton"
        Layout.alignment: Qt.AlignRight
        text: qsTr("Done")
        highlighted: true
        onClicked: {
            card.secret.clear();
            card.done();
        }
    }
}
