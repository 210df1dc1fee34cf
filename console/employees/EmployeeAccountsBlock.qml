import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Employees

// qmllint disable unqualified

// The employee accounts above the Employees table: portal logins, their state and machine, "Manage"
// and (for a Super Administrator) "Delete" and "Add employee".
Rectangle {
    id: block

    required property EmployeeAccountsModel accounts
    property bool superAdministrator: false

    signal addRequested()
    signal manageRequested(string accountId)
    signal deleteRequested(string accountId, string displayName, string email, string machine)

    readonly property var columnWidths: [280, 170, 170, 130, 180]

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: Theme.surface
    border.color: Theme.border

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        RowLayout {
            Layout.fillWidth: true

            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2

                Label {
                    text: qsTr("Employee accounts & GitHub Guard")
                    textFormat: Text.PlainText
                    font.pixelSize: 16
                    font.weight: Font.DemiBold
                    color: Theme.text
                    Accessible.role: Accessible.Heading
                }
                Label {
                    Layout.fillWidth: true
                    text: qsTr("Create logins, hand over passwords, and set each person's guard controls.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                }
            }
            Button {
                objectName: "addEmployeeButton"
                visible: block.superAdministrator
                text: qsTr("Add employee")
                highlighted: true
                onClicked: block.addRequested()
            }
        }

        Label {
            objectName: "accountsState"
            Layout.fillWidth: true
            visible: text !== ""
            text: block.accounts.loading && block.accounts.count === 0 ? qsTr("Loading accounts…")
                  : block.accounts.errorText !== "" && block.accounts.count === 0 ? block.accounts.errorText
                  : block.accounts.loaded && block.accounts.count === 0 ? qsTr("No employee accounts yet")
                  : !block.accounts.loaded ? qsTr("Loading accounts…")
                  : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: block.accounts.errorText !== "" && block.accounts.count === 0 ? Theme.danger : Theme.text
        }
        Label {
            Layout.fillWidth: true
            visible: block.accounts.loaded && block.accounts.count === 0 && block.accounts.errorText === ""
            text: block.superAdministrator ? qsTr("Add one to give a worker a portal login and set their guard controls.")
                                           : qsTr("Accounts created by a Super Administrator will appear here.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
        }

        Row {
            visible: block.accounts.count > 0
            Repeater {
                model: [qsTr("Employee"), qsTr("Status"), qsTr("Machine"), qsTr("Last sign-in"), ""]

                delegate: Label {
                    required property var modelData
                    required property int index

                    width: block.columnWidths[index]
                    text: modelData
                    textFormat: Text.PlainText
                    font.capitalization: Font.AllUppercase
                    font.pixelSize: 11
                    font.weight: Font.DemiBold
                    color: Theme.textMuted
                }
            }
        }

        Repeater {
            objectName: "accountRows"
            model: block.accounts

            delegate: Row {
                id: accountRow

                required property string itemId
                required property string displayName
                required property string email
                required property string initials
                required property string avatar
                required property string statusLabel
                required property string statusTone
                required property bool tempPassword
                required property string machine
                required property string lastSignIn

                height: 48

                RowLayout {
                    width: block.columnWidths[0]
                    height: parent.height
                    spacing: 8

                    AccountAvatar {
                        source: accountRow.avatar
                        initials: accountRow.initials
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0

                        Label {
                            Layout.fillWidth: true
                            text: accountRow.displayName
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                            font.weight: Font.DemiBold
                        }
                        Label {
                            Layout.fillWidth: true
                            text: accountRow.email
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.textMuted
                            font.pixelSize: 12
                        }
                    }
                }
                ColumnLayout {
                    width: block.columnWidths[1]
                    height: parent.height
                    spacing: 0

                    ToneChip {
                        text: accountRow.statusLabel
                        tone: accountRow.statusTone
                    }
                    Label {
                        visible: accountRow.tempPassword
                        text: qsTr("temp password")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                        color: Theme.textMuted
                    }
                }
                Label {
                    width: block.columnWidths[2]
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: accountRow.machine
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                }
                Label {
                    width: block.columnWidths[3]
                    height: parent.height
                    verticalAlignment: Text.AlignVCenter
                    text: accountRow.lastSignIn
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                }
                RowLayout {
                    width: block.columnWidths[4]
                    height: parent.height
                    spacing: 4

                    Button {
                        objectName: "manageButton"
                        text: qsTr("Manage")
                        flat: true
                        onClicked: block.manageRequested(accountRow.itemId)
                    }
                    IconButton {
                        objectName: "deleteAccountButton"
                        visible: block.superAdministrator
                        iconName: "delete"
                        iconColor: Theme.danger
                        label: qsTr("Delete %1").arg(accountRow.displayName)
                        onClicked: block.deleteRequested(accountRow.itemId, accountRow.displayName, accountRow.email,
                                                         accountRow.machine)
                    }
                }
            }
        }
    }
}
