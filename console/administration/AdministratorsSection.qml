import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Administration

// Qt 6.4 reports "Component is not ready" for this view's inline delegates under
// `pragma ComponentBehavior: Bound` when it is loaded by URL, so the pragma is off and with it qmllint's
// unqualified-access check for this file; the delegates still take their row through required properties.
// qmllint disable unqualified

// The Administrators section: the console's administrator accounts, their organisations, and the
// Super Administrator's add, reset, disable and re-enable dialogs.
Item {
    id: section

    required property ApiClient api
    readonly property AdministratorsViewModel viewModel: vm
    readonly property var columnWidths: [260, 240, 170, 200, 110, 170, 330]
    // Read again whenever the organisations change.
    readonly property var rowChoices: vm.organisationCount >= 0 ? vm.organisationChoices(qsTr("Unassigned")) : []

    Material.theme: Theme.dark ? Material.Dark : Material.Light

    AdministratorsViewModel {
        id: vm
        api: section.api
    }

    Component.onCompleted: vm.load()

    function roleTone(role: string): string {
        return role === "SuperAdministrator" ? "error" : role === "Administrator" ? "info" : "neutral";
    }

    // Whole-view states: loading, and a list that could not be read.
    Label {
        objectName: "loadingText"
        anchors.centerIn: parent
        visible: vm.administrators.loading && !vm.administrators.loaded
        text: qsTr("Loading administrators…")
        color: Theme.textMuted
    }

    Label {
        objectName: "listError"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 600)
        visible: vm.administrators.errorText !== "" && !vm.administrators.loading
        text: vm.administrators.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        horizontalAlignment: Text.AlignHCenter
        color: Theme.danger
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16
        visible: vm.administrators.loaded && vm.administrators.errorText === ""

        RowLayout {
            Layout.fillWidth: true
            spacing: 12

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "heading"
                    text: qsTr("Administrators")
                    color: Theme.text
                    font.pixelSize: 22
                    font.weight: Font.DemiBold
                }
                Label {
                    objectName: "headerLine"
                    text: vm.headerLine
                    color: Theme.textMuted
                }
            }
            Button {
                text: qsTr("Organisations")
                flat: true
                enabled: false
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Organisations are managed here in a later version.")
            }
            Button {
                text: qsTr("Single Sign-On")
                flat: true
                enabled: false
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Single sign-on connections are managed here in a later version.")
            }
            Button {
                objectName: "addButton"
                text: qsTr("Add Administrator")
                highlighted: true
                Material.accent: Theme.accent
                onClicked: addDialog.open()
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: 12
            Repeater {
                model: [
                    { label: qsTr("Administrators"), value: vm.administrators.count, note: qsTr("dashboard accounts") },
                    { label: qsTr("Active"), value: vm.administrators.activeCount, note: qsTr("can sign in") },
                    { label: qsTr("Disabled"), value: vm.administrators.disabledCount, note: qsTr("access revoked") },
                    { label: qsTr("Organisations"), value: vm.organisationCount, note: qsTr("tenants") }
                ]
                delegate: Rectangle {
                    id: tile
                    required property var modelData
                    Layout.fillWidth: true
                    implicitHeight: 86
                    radius: 10
                    color: Theme.surface
                    border.color: Theme.border
                    Accessible.name: tile.modelData.label + ": " + tile.modelData.value
                    ColumnLayout {
                        anchors.fill: parent
                        anchors.margins: 14
                        spacing: 2
                        Label { text: tile.modelData.label; color: Theme.textMuted; font.pixelSize: 12 }
                        Label { text: String(tile.modelData.value); color: Theme.text; font.pixelSize: 24; font.weight: Font.DemiBold }
                        Label { text: tile.modelData.note; color: Theme.textMuted; font.pixelSize: 11 }
                    }
                }
            }
        }

        NoticeLine {
            id: placementNotice
            Layout.fillWidth: true
            onDismissed: vm.clearPlacementError()
            Connections {
                target: vm
                function onPlacementErrorChanged() {
                    if (vm.placementError !== "")
                        placementNotice.show(vm.placementError, "error");
                    else
                        placementNotice.clear();
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            radius: 10
            color: Theme.surface
            border.color: Theme.border
            clip: true

            ListView {
                id: table
                objectName: "administratorsTable"
                anchors.fill: parent
                anchors.margins: 1
                model: vm.administrators
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                flickableDirection: Flickable.AutoFlickIfNeeded
                contentWidth: section.columnWidths.reduce((sum, w) => sum + w, 0)
                ScrollBar.vertical: ScrollBar {}
                ScrollBar.horizontal: ScrollBar { policy: table.contentWidth > table.width ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded }
                headerPositioning: ListView.OverlayHeader

                header: Rectangle {
                    width: Math.max(table.width, table.contentWidth)
                    height: 40
                    z: 2
                    color: Theme.surfaceRaised
                    Row {
                        anchors.verticalCenter: parent.verticalCenter
                        Repeater {
                            model: [qsTr("Administrator"), qsTr("Email"), qsTr("Role"), qsTr("Organisation"), qsTr("Status"), qsTr("Last Login"), ""]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                width: section.columnWidths[index]
                                leftPadding: 14
                                text: modelData
                                color: Theme.textMuted
                                font.pixelSize: 12
                                font.weight: Font.DemiBold
                            }
                        }
                    }
                }

                footer: Label {
                    objectName: "footerText"
                    width: table.width
                    padding: 14
                    text: vm.administrators.count === 0 ? qsTr("No administrators yet.") : vm.footerText
                    color: Theme.textMuted
                }

                delegate: AdministratorRow {
                    width: Math.max(table.width, table.contentWidth)
                    columnWidths: section.columnWidths
                    organisationChoices: section.rowChoices
                    organisationName: vm.organisationCount >= 0 ? vm.organisationName(organizationId) : ""
                    roleTone: section.roleTone(role)
                    onPlacementChosen: organisation => vm.place(itemId, organisation)
                    onResetRequested: resetDialog.openFor(itemId, displayName, email)
                    onToggleRequested: toggleDialog.openFor(itemId, displayName, status)
                }
            }
        }
    }

    AddAdministratorDialog {
        id: addDialog
        api: section.api
        organisationChoices: vm.organisationCount >= 0 ? vm.organisationChoices(qsTr("— Unassigned —")) : []
        anchors.centerIn: parent
        onCreated: vm.administrators.reload()
    }

    ResetPasswordDialog {
        id: resetDialog
        api: section.api
        anchors.centerIn: parent
    }

    ActionRunner {
        id: toggleRunner
        api: section.api
        onSucceeded: {
            toggleDialog.finish();
            vm.administrators.reload();
        }
        onFailed: (key, message) => toggleDialog.fail(message)
    }

    ActionConfirmDialog {
        id: toggleDialog
        objectName: "toggleDialog"

        property string administratorId: ""
        property string displayName: ""
        property bool disabling: true

        function openFor(id: string, name: string, status: string) {
            administratorId = id;
            displayName = name;
            disabling = status === "Active";
            open();
        }

        anchors.centerIn: parent
        title: disabling ? qsTr("Disable Administrator?") : qsTr("Re-enable Administrator?")
        explanation: disabling
                     ? qsTr("%1 will immediately lose access. All active sessions will be terminated.").arg(displayName)
                     : qsTr("This will restore %1's access. They'll be able to log in immediately.").arg(displayName)
        confirmLabel: disabling ? qsTr("Disable Access") : qsTr("Re-enable")
        tone: disabling ? "danger" : "primary"
        onConfirmed: {
            const path = "/api/administrators/" + encodeURIComponent(administratorId);
            if (disabling)
                toggleRunner.request("toggle", "DELETE", path, null, "", failureFallback);
            else
                toggleRunner.request("toggle", "POST", path + "/reactivate", null, "", failureFallback);
        }
        onClosed: toggleRunner.reset()
    }
}
