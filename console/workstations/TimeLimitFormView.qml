import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// qmllint disable unqualified

// The time-limit form of a list (a computer's tab or the every-computer block): website or app, target
// with the preset chips, minutes and how often.
Rectangle {
    id: formView

    required property TimeLimitsModel limits
    readonly property TimeLimitForm form: limits.form
    readonly property bool sending: limits.busyKey === "form"

    implicitHeight: column.implicitHeight + 32
    radius: 8
    color: Theme.surface
    border.color: Theme.accent

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.margins: 16
        spacing: 10

        Label {
            objectName: "formTitle"
            text: formView.form.title
            textFormat: Text.PlainText
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Theme.text
        }

        RowLayout {
            spacing: 4
            Accessible.role: Accessible.RadioButton
            Accessible.name: qsTr("Website or app")

            Repeater {
                model: [{ value: "Website", label: qsTr("Website") }, { value: "App", label: qsTr("App") }]

                delegate: Button {
                    required property var modelData

                    text: modelData.label
                    highlighted: formView.form.kind === modelData.value
                    flat: !highlighted
                    onClicked: formView.form.kind = modelData.value
                }
            }
        }

        TextField {
            objectName: "targetField"
            Layout.fillWidth: true
            text: formView.form.target
            placeholderText: formView.form.kind === "App" ? "notepad" : "example.org"
            Accessible.name: formView.form.kind === "App" ? qsTr("App") : qsTr("Website")
            onTextEdited: formView.form.target = text
        }

        Flow {
            Layout.fillWidth: true
            spacing: 6

            Repeater {
                model: formView.form.presets

                delegate: Button {
                    required property var modelData
                    required property int index

                    text: modelData.label
                    flat: !modelData.chosen
                    highlighted: modelData.chosen
                    font.pixelSize: 12
                    Accessible.name: modelData.label
                    onClicked: formView.form.choosePreset(index)
                }
            }
        }

        RowLayout {
            spacing: 8

            TextField {
                objectName: "minutesField"
                Layout.preferredWidth: 90
                text: formView.form.minutes
                inputMethodHints: Qt.ImhDigitsOnly
                Accessible.name: qsTr("Minutes allowed")
                onTextEdited: formView.form.minutes = text
            }
            Label {
                text: qsTr("minutes")
                textFormat: Text.PlainText
                color: Theme.text
            }
            ComboBox {
                objectName: "repeatChoice"
                Layout.preferredWidth: 150
                textRole: "label"
                valueRole: "value"
                model: [{ value: "Daily", label: qsTr("every day") }, { value: "Once", label: qsTr("one time") }]
                currentIndex: formView.form.repeat === "Once" ? 1 : 0
                Accessible.name: qsTr("How often")
                onActivated: index => formView.form.repeat = index === 1 ? "Once" : "Daily"
            }
        }

        Label {
            objectName: "helpLine"
            Layout.fillWidth: true
            text: formView.form.helpText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.textMuted
            font.pixelSize: 12
        }

        RowLayout {
            spacing: 8

            Button {
                objectName: "cancelFormButton"
                text: qsTr("Cancel")
                flat: true
                enabled: !formView.sending
                onClicked: formView.limits.cancelForm()
            }
            Button {
                objectName: "submitFormButton"
                text: formView.form.changing ? qsTr("Save") : qsTr("Add limit")
                highlighted: true
                enabled: !formView.sending
                onClicked: formView.limits.submitForm()
            }
            BusyMark {
                Layout.preferredWidth: 24
                Layout.preferredHeight: 24
                running: formView.sending
                visible: formView.sending
            }
        }
    }
}
