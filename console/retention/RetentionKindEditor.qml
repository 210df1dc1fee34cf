import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Retention

// One kind's retention: auto delete, the period, and the confirmation of what a shorter period deletes.
Rectangle {
    id: box

    required property ApiClient api
    required property RetentionOverviewModel overview
    required property string kind
    property bool canManage: false

    implicitHeight: column.implicitHeight + 24
    radius: 6
    color: "transparent"
    border.color: Theme.border

    RetentionEditor {
        id: editor
        objectName: "retentionEditor_" + box.kind
        api: box.api
        overview: box.overview
        kind: box.kind
        onNoticeChanged: editor.noticeText === "" ? notice.clear() : notice.show(editor.noticeText, editor.noticeTone)
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                text: box.kind.charAt(0).toUpperCase() + box.kind.slice(1)
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: editor.header
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Switch {
                objectName: "autoDelete"
                text: editor.enabled ? qsTr("On") : qsTr("Off")
                checked: editor.enabled
                enabled: box.canManage && !editor.saving
                Accessible.name: qsTr("Auto delete %1").arg(box.kind)
                onToggled: editor.enabled = checked
            }
        }

        RowLayout {
            spacing: 8
            Label {
                text: qsTr("Delete %1 after").arg(box.kind)
                textFormat: Text.PlainText
                color: Theme.text
            }
            ComboBox {
                objectName: "periodChoice"
                model: editor.presetLabels
                currentIndex: editor.presetIndex < 0 ? editor.presetLabels.length - 1 : editor.presetIndex
                enabled: box.canManage && editor.enabled && !editor.saving
                onActivated: index => editor.presetIndex = index === editor.presetLabels.length - 1 ? -1 : index
            }
            SpinBox {
                objectName: "customNumber"
                visible: editor.presetIndex < 0
                from: 0
                to: 87600
                editable: true
                value: editor.customNumber
                enabled: box.canManage && editor.enabled && !editor.saving
                onValueModified: editor.customNumber = value
            }
            ComboBox {
                objectName: "customUnit"
                visible: editor.presetIndex < 0
                model: [qsTr("hours"), qsTr("days")]
                currentIndex: editor.customDays ? 1 : 0
                enabled: box.canManage && editor.enabled && !editor.saving
                onActivated: index => editor.customDays = index === 1
            }
        }

        Label {
            Layout.fillWidth: true
            text: editor.statusLine
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
            font.pixelSize: 12
        }

        NoticeLine {
            id: notice
            objectName: "retentionNotice"
            Layout.fillWidth: true
        }

        Rectangle {
            objectName: "impactPanel"
            visible: editor.confirming
            Layout.fillWidth: true
            implicitHeight: impactColumn.implicitHeight + 20
            radius: 6
            color: Qt.alpha(Theme.danger, 0.08)
            border.color: Theme.danger
            ColumnLayout {
                id: impactColumn
                anchors.fill: parent
                anchors.margins: 10
                spacing: 8
                Label {
                    objectName: "impactText"
                    Layout.fillWidth: true
                    text: "<b>" + editor.impactCount + "</b>" + editor.impactText.replace(/&/g, "&amp;").replace(/</g, "&lt;")
                    textFormat: Text.StyledText
                    color: Theme.text
                    wrapMode: Text.Wrap
                }
                RowLayout {
                    Item { Layout.fillWidth: true }
                    Button {
                        objectName: "keepPolicyButton"
                        text: qsTr("Keep current policy")
                        flat: true
                        enabled: !editor.saving
                        onClicked: editor.keep()
                    }
                    Button {
                        objectName: "confirmDeleteButton"
                        text: editor.confirmLabel
                        enabled: !editor.saving
                        Material.background: Theme.danger
                        onClicked: editor.confirm()
                    }
                }
            }
        }

        RowLayout {
            visible: box.canManage && !editor.confirming
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "savePolicyButton"
                text: qsTr("Save policy")
                highlighted: true
                enabled: editor.canSave
                onClicked: editor.save()
            }
        }
    }
}
