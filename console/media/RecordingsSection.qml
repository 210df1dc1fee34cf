import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Media

// The Screen Recordings section: the save panel, the employees and the chosen employee's recordings.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property WindowContext context
    // The window's one capability set: read once and shared by every section.
    required property CapabilitySet capabilities
    // The header's search text, from the frame.
    property string searchText: ""

    readonly property MediaArchiveSync engine: MediaArchive.engineFor(api, context)

    Component.onCompleted: capabilities.request() // nothing when already loaded or on its way

    EmployeeListModel {
        id: employees
        store: section.store
        searchText: section.searchText
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Label {
            objectName: "heading"
            Layout.fillWidth: true
            text: qsTr("Screen Recordings") + (section.searchText.trim() === "" ? ""
                  : " — " + Format.count(employees.count) + (employees.count === 1 ? qsTr(" result") : qsTr(" results")))
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Session recordings uploaded by each employee's agent (a new 5-minute clip after each one). Select an employee to review theirs.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        SaveToComputerPanel {
            objectName: "savePanel"
            Layout.fillWidth: true
            engine: section.engine
        }

        ColumnLayout {
            objectName: "noEmployees"
            visible: section.store.count === 0
            Label {
                text: qsTr("No employees enrolled yet")
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("Recordings appear here once an enrolled machine uploads them.")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
        }

        RowLayout {
            visible: section.store.count > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 24

            EmployeeColumn {
                Layout.preferredWidth: 280
                Layout.fillHeight: true
                employees: employees
            }

            Label {
                objectName: "noSelection"
                visible: employees.chosenVmId === ""
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                text: qsTr("Select an employee to view recordings.")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }

            RecordingsList {
                objectName: "recordingsList"
                visible: employees.chosenVmId !== ""
                Layout.fillWidth: true
                Layout.fillHeight: true
                api: section.api
                engine: section.engine
                vmId: employees.chosenVmId
                employee: employees.chosenEmployee
                canDelete: section.capabilities.loaded && section.capabilities.has("DeleteRecordings")
            }
        }
    }
}
