pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// "EMPLOYEES": the workstations matching the header's search; a click chooses one.
ColumnLayout {
    id: column

    required property EmployeeListModel employees

    spacing: 8

    Label {
        objectName: "employeesTitle"
        text: qsTr("EMPLOYEES") + " · " + Format.count(column.employees.count)
        textFormat: Text.PlainText
        color: Theme.textMuted
        font.pixelSize: 12
        font.weight: Font.DemiBold
    }

    Label {
        objectName: "noMatch"
        visible: column.employees.count === 0
        text: qsTr("No employees match the search")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }

    ListView {
        id: list
        objectName: "employeeList"
        Layout.fillWidth: true
        Layout.fillHeight: true
        clip: true
        model: column.employees
        spacing: 2

        delegate: ItemDelegate {
            id: row

            required property string id
            required property string employee
            required property string initials
            required property string dept
            required property string vm
            required property string statusTone

            width: ListView.view.width
            highlighted: id === column.employees.chosenVmId
            onClicked: column.employees.choose(id)

            contentItem: RowLayout {
                spacing: 10
                Rectangle {
                    Layout.preferredWidth: 32
                    Layout.preferredHeight: 32
                    radius: 16
                    color: Theme.surfaceRaised
                    Label {
                        anchors.centerIn: parent
                        text: row.initials
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 12
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 0
                    Label {
                        Layout.fillWidth: true
                        text: row.employee
                        textFormat: Text.PlainText
                        color: Theme.text
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: row.vm + " · " + row.dept
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.pixelSize: 12
                        elide: Text.ElideRight
                    }
                }
                Rectangle {
                    Layout.preferredWidth: 8
                    Layout.preferredHeight: 8
                    radius: 4
                    color: row.statusTone === "success" ? Theme.success
                         : row.statusTone === "warning" ? Theme.warning
                         : row.statusTone === "info" ? Theme.info : Theme.neutral
                }
            }
        }
    }
}
