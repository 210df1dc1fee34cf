import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// Qt 6.4 cannot load this view by URL under `pragma ComponentBehavior: Bound`, so qmllint's unqualified
// check is off here; the delegates take their rows through required properties.
// qmllint disable unqualified

// The workstation panel's `limits` tab: the website and app time limits that apply on this computer,
// how much of each is used, and (for those who may manage) more time, restart, change and remove.
Item {
    id: tab

    required property ApiClient api
    required property string vmId
    required property bool canManage
    readonly property TimeLimitsTabModel viewModel: limitsModel

    TimeLimitsTabModel {
        id: limitsModel

        api: tab.api
        vmId: tab.vmId
        active: tab.visible
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column

            x: 16
            y: 16
            width: parent.width - 32
            spacing: 12

            Label {
                objectName: "errorLine"
                Layout.fillWidth: true
                visible: text !== ""
                text: limitsModel.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Label {
                    Layout.fillWidth: true
                    text: qsTr("Limit how long a website or an app can be used on this computer. When the time is used, it is blocked until the limit resets or you give more time. Website limits need browser extension 1.6.0.")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: Theme.textMuted
                }
                Button {
                    objectName: "addLimitButton"
                    visible: tab.canManage && !limitsModel.form.open
                    text: qsTr("Add a time limit")
                    highlighted: true
                    enabled: limitsModel.busyKey === ""
                    onClicked: limitsModel.openNewForm()
                }
            }

            TimeLimitFormView {
                objectName: "limitForm"
                Layout.fillWidth: true
                visible: limitsModel.form.open
                limits: limitsModel
            }

            Label {
                objectName: "limitsState"
                Layout.fillWidth: true
                visible: text !== ""
                text: !limitsModel.loaded ? qsTr("Loading…")
                      : limitsModel.cards.length === 0 && !limitsModel.form.open && limitsModel.errorText === "" ? qsTr("No time limits on this computer.")
                      : ""
                textFormat: Text.PlainText
                color: Theme.textMuted
            }
            Repeater {
                objectName: "limitCards"
                model: limitsModel.cards

                delegate: TimeLimitCard {
                    required property var modelData

                    Layout.fillWidth: true
                    entry: modelData
                    canManage: tab.canManage
                    busy: limitsModel.busyKey === modelData.ruleId
                    locked: limitsModel.busyKey !== ""
                    onMoreTimeRequested: minutes => limitsModel.giveMoreTime(modelData.ruleId, minutes)
                    onRestartRequested: limitsModel.restartRule(modelData.ruleId)
                    onChangeRequested: limitsModel.openChangeForm(modelData.ruleId)
                    onRemoveRequested: limitsModel.removeRule(modelData.ruleId)
                }
            }
        }
    }
}
