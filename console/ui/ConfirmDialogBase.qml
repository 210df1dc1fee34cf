import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Ui

// What the confirmation dialogs share. Confirming marks the dialog busy and emits confirmed(); the
// caller runs its action and ends it with finish() (the dialog closes) or fail(message) (the dialog
// stays open and shows why). While busy the user cannot close the dialog.
Dialog {
    id: dialog

    property string confirmLabel: qsTr("Confirm")
    property string busyLabel: qsTr("Working…")
    // Colours the confirm button as a destructive action.
    property bool danger: false
    // Shown when fail() gets no message.
    property string failureFallback: qsTr("Action failed.")
    // A click beside the idle dialog closes it.
    property bool closesOnOutsideClick: false
    // The caller's own condition for confirming, such as figures still being counted.
    property bool confirmEnabled: true
    // The dialog's own condition for confirming, such as a typed confirmation.
    property bool confirmationMet: true
    // Takes the keyboard focus on opening; by default the safe choice.
    property Item initialFocusItem: null
    readonly property bool busy: current.busy
    readonly property string failureMessage: current.failure
    readonly property bool canConfirm: !current.busy && confirmEnabled && confirmationMet
    default property alias content: body.data

    signal confirmed()

    function confirm() {
        if (!canConfirm)
            return;
        current.failure = "";
        current.busy = true;
        dialog.confirmed();
    }

    function finish() {
        current.busy = false;
        dialog.close();
    }

    function fail(message) {
        current.busy = false;
        const text = message === undefined || message === null ? "" : String(message).trim();
        current.failure = text !== "" ? text : dialog.failureFallback;
    }

    modal: true
    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent
    Material.foreground: Theme.text
    Material.background: Theme.surface
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(480, parent ? parent.width - 48 : 480)
    padding: 24
    topPadding: 8
    font.family: Theme.fontFamily
    closePolicy: current.busy ? Popup.NoAutoClose
               : closesOnOutsideClick ? Popup.CloseOnEscape | Popup.CloseOnPressOutside
               : Popup.CloseOnEscape

    // Material's dark theme dims with a light veil; a dark one reads better in both themes.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.6 : 0.4)
    }

    onAboutToShow: {
        current.busy = false;
        current.failure = "";
    }
    onOpened: {
        const target = initialFocusItem ? initialFocusItem : danger ? cancelButton : confirmButton;
        target.forceActiveFocus(Qt.PopupFocusReason);
    }

    // The title is often built from names the server sent, so it is plain text.
    header: Label {
        visible: dialog.title !== ""
        text: dialog.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: Theme.text
        font.pixelSize: 17
        font.weight: Font.DemiBold
        padding: 24
        bottomPadding: 8
    }

    QtObject {
        id: current

        property bool busy: false
        property string failure: ""
    }

    ColumnLayout {
        spacing: 16
        width: parent ? parent.width : implicitWidth

        ColumnLayout {
            id: body

            Layout.fillWidth: true
            spacing: 12
        }

        Label {
            objectName: "failureLabel"
            Layout.fillWidth: true
            visible: current.failure !== ""
            text: current.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.danger
            padding: 10
            background: Rectangle {
                radius: 6
                color: Qt.rgba(Theme.danger.r, Theme.danger.g, Theme.danger.b, Theme.dark ? 0.18 : 0.08)
            }
        }
    }

    footer: Item {
        implicitWidth: buttonRow.implicitWidth + 32
        implicitHeight: buttonRow.implicitHeight + 16

        RowLayout {
            id: buttonRow

            anchors { fill: parent; leftMargin: 16; rightMargin: 16; bottomMargin: 16 }
            spacing: 8

            Item { Layout.fillWidth: true }

            Button {
                id: cancelButton

                objectName: "cancelButton"
                text: qsTr("Cancel")
                flat: true
                enabled: !current.busy
                onClicked: dialog.reject()
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
            }

            Button {
                id: confirmButton

                objectName: "confirmButton"
                text: current.busy ? dialog.busyLabel : dialog.confirmLabel
                highlighted: true
                enabled: dialog.canConfirm
                Material.accent: dialog.danger ? Theme.danger : Theme.accent
                onClicked: dialog.confirm()
                Keys.onReturnPressed: dialog.confirm()
                Keys.onEnterPressed: dialog.confirm()
            }
        }
    }
}
