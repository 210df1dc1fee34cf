import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// Loaded by URL, so without the bound-components pragma (Qt 6.4 cannot load such files by URL); the
// delegates take their row through required properties and reach the view-model by its id.
// qmllint disable unqualified

// "Add Virtual Machine": employee, workstation and review steps, then the success screen.
//
// Properties: `api` (required) sends the registration; `presetAddress` (optional) is the other
// computer's Tailscale address when opened from an identity warning. `registered()` tells the opener
// that the server has the new workstation: the opener reloads its store and closes the dialog two
// seconds later (or the user presses "Done"). Make a new dialog for each opening: the form starts empty.
Dialog {
    id: dialog

    required property ApiClient api
    property string presetAddress: ""
    readonly property AddWorkstationForm form: addForm

    signal registered()

    anchors.centerIn: parent
    modal: true
    width: 560
    padding: 24
    closePolicy: addForm.busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Material.theme: Theme.dark ? Material.Dark : Material.Light

    onOpened: nameField.forceActiveFocus()

    AddWorkstationForm {
        id: addForm
        api: dialog.api
        presetAddress: dialog.presetAddress
        onRegistered: dialog.registered()
        onStepChanged: {
            if (step === 1)
                nameField.forceActiveFocus();
            else if (step === 2)
                vmNameField.forceActiveFocus();
        }
    }

    header: RowLayout {
        visible: !addForm.done
        spacing: 12

        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 24
            Layout.topMargin: 20
            spacing: 2
            Label {
                text: qsTr("Add Virtual Machine")
                color: Theme.text
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            Label {
                text: qsTr("Register a new employee VM to the network")
                color: Theme.textMuted
            }
        }
        IconButton {
            objectName: "closeButton"
            Layout.alignment: Qt.AlignTop
            Layout.topMargin: 12
            Layout.rightMargin: 12
            iconName: "close"
            label: qsTr("Close")
            enabled: !addForm.busy
            onClicked: dialog.close()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 10
        visible: !addForm.done

        // The step indicator; finished steps are ticked.
        RowLayout {
            objectName: "stepIndicator"
            Layout.fillWidth: true
            Layout.bottomMargin: 4
            spacing: 8
            Repeater {
                model: [qsTr("Employee Info"), qsTr("VM Configuration"), qsTr("Review")]
                delegate: RowLayout {
                    id: stepMark
                    required property string modelData
                    required property int index
                    readonly property int number: index + 1
                    readonly property bool finished: addForm.step > number
                    readonly property bool current: addForm.step === number
                    spacing: 6
                    Layout.fillWidth: true

                    Rectangle {
                        width: 24
                        height: 24
                        radius: 12
                        color: stepMark.finished || stepMark.current ? Theme.accent : "transparent"
                        border.color: stepMark.finished || stepMark.current ? Theme.accent : Theme.border
                        Label {
                            anchors.centerIn: parent
                            text: stepMark.finished ? "✓" : String(stepMark.number)
                            color: stepMark.finished || stepMark.current ? Theme.accentText : Theme.textMuted
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                        }
                    }
                    Label {
                        Layout.fillWidth: true
                        text: stepMark.modelData
                        elide: Text.ElideRight
                        color: stepMark.current ? Theme.text : Theme.textMuted
                        font.weight: stepMark.current ? Font.DemiBold : Font.Normal
                        Accessible.name: stepMark.finished ? qsTr("%1, done").arg(stepMark.modelData) : stepMark.modelData
                    }
                }
            }
        }

        Label {
            objectName: "presetNote"
            Layout.fillWidth: true
            visible: text !== ""
            text: addForm.presetNote
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
            padding: 10
            background: Rectangle {
                radius: 6
                color: Qt.rgba(Theme.info.r, Theme.info.g, Theme.info.b, 0.12)
                border.color: Qt.rgba(Theme.info.r, Theme.info.g, Theme.info.b, 0.5)
            }
        }

        // Step 1: the employee.
        ColumnLayout {
            Layout.fillWidth: true
            visible: addForm.step === 1
            spacing: 6

            FieldLabel { text: qsTr("FULL NAME *") }
            TextField {
                id: nameField
                objectName: "nameField"
                Layout.fillWidth: true
                text: addForm.employeeName
                onTextEdited: addForm.employeeName = text
                onAccepted: addForm.advance()
                Accessible.name: qsTr("Full name")
            }
            FieldError { objectName: "employeeNameError"; text: addForm.employeeNameError }

            FieldLabel { text: qsTr("WORK EMAIL *") }
            TextField {
                objectName: "emailField"
                Layout.fillWidth: true
                text: addForm.email
                inputMethodHints: Qt.ImhEmailCharactersOnly
                onTextEdited: addForm.email = text
                onAccepted: addForm.advance()
                Accessible.name: qsTr("Work email")
            }
            FieldError { objectName: "emailError"; text: addForm.emailError }

            FieldLabel { text: qsTr("DEPARTMENT") }
            ComboBox {
                objectName: "departmentField"
                Layout.fillWidth: true
                model: addForm.departments
                currentIndex: Math.max(0, addForm.departmentIndex)
                onActivated: index => addForm.departmentIndex = index
                Accessible.name: qsTr("Department")
            }
        }

        // Step 2: the workstation.
        ColumnLayout {
            Layout.fillWidth: true
            visible: addForm.step === 2
            spacing: 6

            FieldLabel { text: qsTr("VM NAME *") }
            TextField {
                id: vmNameField
                objectName: "vmNameField"
                Layout.fillWidth: true
                placeholderText: addForm.vmNamePlaceholder
                text: addForm.vmName
                onTextEdited: addForm.vmName = text
                onAccepted: addForm.advance()
                Accessible.name: qsTr("VM name")
            }
            FieldError { objectName: "vmNameError"; text: addForm.vmNameError }

            FieldLabel { text: qsTr("TAILSCALE IP *") }
            TextField {
                objectName: "addressField"
                Layout.fillWidth: true
                placeholderText: "100.64.x.x"
                text: addForm.tailscaleAddress
                onTextEdited: addForm.tailscaleAddress = text
                onAccepted: addForm.advance()
                Accessible.name: qsTr("Tailscale IP")
            }
            Label {
                text: qsTr("Tailscale VPN range: 100.64.0.0/10")
                color: Theme.textMuted
                font.pixelSize: 12
            }
            FieldError { objectName: "addressError"; text: addForm.tailscaleAddressError }

            FieldLabel { text: qsTr("OPERATING SYSTEM") }
            ComboBox {
                objectName: "osField"
                Layout.fillWidth: true
                model: addForm.operatingSystems
                currentIndex: Math.max(0, addForm.operatingSystemIndex)
                onActivated: index => addForm.operatingSystemIndex = index
                Accessible.name: qsTr("Operating system")
            }

            FieldLabel { text: qsTr("AGENT VERSION") }
            TextField {
                objectName: "agentVersionField"
                Layout.fillWidth: true
                text: addForm.agentVersion
                onTextEdited: addForm.agentVersion = text
                onAccepted: addForm.advance()
                Accessible.name: qsTr("Agent version")
            }
        }

        // Step 3: the review.
        ColumnLayout {
            objectName: "review"
            Layout.fillWidth: true
            visible: addForm.step === 3
            spacing: 8

            FieldLabel { text: qsTr("REVIEW & CONFIRM") }
            RowLayout {
                spacing: 12
                Rectangle {
                    width: 44
                    height: 44
                    radius: 22
                    color: Theme.accent
                    Label {
                        anchors.centerIn: parent
                        text: addForm.initials
                        color: Theme.accentText
                        font.weight: Font.DemiBold
                    }
                }
                ColumnLayout {
                    spacing: 2
                    Label {
                        objectName: "reviewName"
                        text: addForm.employeeName.trim()
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: qsTr("%1 · %2").arg(addForm.email.trim()).arg(addForm.department)
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
            }
            GridLayout {
                Layout.fillWidth: true
                columns: 2
                columnSpacing: 16
                rowSpacing: 6
                Repeater {
                    model: [
                        { label: qsTr("VM Name"), value: addForm.vmName.trim() },
                        { label: qsTr("Tailscale IP"), value: addForm.tailscaleAddress.trim() },
                        { label: qsTr("Operating System"), value: addForm.operatingSystem },
                        { label: qsTr("Agent Version"), value: addForm.agentVersion.trim() },
                        { label: qsTr("Initial Status"), value: qsTr("Connecting (awaiting agent)") }
                    ]
                    delegate: RowLayout {
                        id: reviewRow
                        required property var modelData
                        Layout.columnSpan: 2
                        Layout.fillWidth: true
                        Label {
                            Layout.preferredWidth: 160
                            text: reviewRow.modelData.label
                            color: Theme.textMuted
                        }
                        Label {
                            Layout.fillWidth: true
                            text: reviewRow.modelData.value
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.text
                        }
                    }
                }
            }
            Label {
                Layout.fillWidth: true
                text: qsTr("The VM will appear in Connecting status until the KorvaneTeam agent establishes a secure Tailscale tunnel.")
                wrapMode: Text.Wrap
                color: Theme.textMuted
                font.pixelSize: 12
            }
            Label {
                objectName: "requestError"
                Layout.fillWidth: true
                visible: text !== ""
                text: addForm.requestError
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 8
            Button {
                objectName: "backButton"
                text: addForm.step === 1 ? qsTr("Cancel") : qsTr("← Back")
                flat: true
                enabled: !addForm.busy
                onClicked: addForm.step === 1 ? dialog.close() : addForm.back()
            }
            Item { Layout.fillWidth: true }
            Button {
                objectName: "continueButton"
                visible: addForm.step < 3
                text: qsTr("Continue →")
                highlighted: true
                onClicked: addForm.advance()
            }
            Button {
                objectName: "addButton"
                visible: addForm.step === 3
                text: addForm.busy ? qsTr("Adding VM…") : qsTr("Add VM")
                highlighted: true
                enabled: !addForm.busy
                onClicked: addForm.submit()
            }
        }
    }

    // Success.
    ColumnLayout {
        objectName: "successScreen"
        anchors.fill: parent
        spacing: 10
        visible: addForm.done

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "✓"
            color: Theme.success
            font.pixelSize: 44
            font.weight: Font.Bold
            Accessible.ignored: true
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("VM Added Successfully!")
            color: Theme.text
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        Label {
            objectName: "successText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("%1 has been registered.").arg(addForm.vmName.trim())
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.text
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: qsTr("It will appear as Connecting until the agent comes online.")
            wrapMode: Text.Wrap
            color: Theme.textMuted
        }
        Button {
            objectName: "doneButton"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Done")
            highlighted: true
            onClicked: dialog.close()
        }
    }

    component FieldLabel: Label {
        color: Theme.textMuted
        font.pixelSize: 11
        font.weight: Font.DemiBold
    }
    component FieldError: Label {
        visible: text !== ""
        textFormat: Text.PlainText
        color: Theme.danger
        font.pixelSize: 12
    }
}
