import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// "TAILSCALE IP" (Super Administrators): the address this workstation's agent is accepted from, and its
// editor. The address is checked before anything is sent.
PanelSection {
    id: block

    required property WorkstationPanelModel model

    objectName: "tailscaleBlock"
    title: qsTr("TAILSCALE IP")

    Label {
        Layout.fillWidth: true
        text: qsTr("This VM's agent is accepted only from the computer with this Tailscale IP. Change it only if this same computer's Tailscale address changed — a different computer must be registered as a new VM.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.textMuted
        font.pixelSize: 12
    }

    RowLayout {
        Layout.fillWidth: true
        visible: !block.model.addressEditing
        spacing: 8

        Label {
            objectName: "shownAddress"
            Layout.fillWidth: true
            text: block.model.shownAddress !== "" ? block.model.shownAddress
                                                  : qsTr("Not set — this VM's agent cannot be verified")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: block.model.shownAddress !== "" ? Theme.text : Theme.textMuted
            font.family: block.model.shownAddress !== "" ? "monospace" : Theme.fontFamily
        }
        Button {
            objectName: "changeAddressButton"
            text: block.model.shownAddress !== "" ? qsTr("Change") : qsTr("Set")
            onClicked: {
                addressField.text = block.model.shownAddress;
                block.model.editAddress();
                addressField.forceActiveFocus();
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        visible: block.model.addressEditing
        spacing: 8

        TextField {
            id: addressField

            objectName: "addressField"
            Layout.fillWidth: true
            placeholderText: qsTr("100.x.y.z")
            enabled: !block.model.addressSaving
            Accessible.name: qsTr("Tailscale IP")
            onAccepted: block.model.saveAddress(text)
            Keys.onEscapePressed: block.model.cancelAddressEdit()
        }
        Button {
            objectName: "saveAddressButton"
            text: block.model.addressSaving ? qsTr("Saving…") : qsTr("Save")
            enabled: !block.model.addressSaving
            highlighted: true
            onClicked: block.model.saveAddress(addressField.text)
        }
        Button {
            text: qsTr("Cancel")
            flat: true
            enabled: !block.model.addressSaving
            onClicked: block.model.cancelAddressEdit()
        }
    }

    Label {
        objectName: "addressError"
        Layout.fillWidth: true
        visible: block.model.addressError !== ""
        text: block.model.addressError
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
    }
}
