pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Retention

// Retention of one or both kinds: an editor per kind and the queue of stored files awaiting removal.
ColumnLayout {
    id: panel

    required property ApiClient api
    // "recordings", "screenshots", or both.
    property var kinds: ["recordings", "screenshots"]
    property bool canManage: false
    // The overview is read while active (again each time it becomes active).
    property bool active: true

    spacing: 12

    RetentionOverviewModel {
        id: overview
        objectName: "retentionOverview"
        api: panel.api
        active: panel.active
    }

    BusyMark {
        visible: running
        running: overview.loading && !overview.loaded
        Layout.alignment: Qt.AlignHCenter
    }
    Label {
        objectName: "retentionError"
        visible: !overview.loading && !overview.loaded && overview.errorText !== ""
        Layout.fillWidth: true
        text: overview.errorText
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }

    Label {
        visible: overview.loaded && !panel.canManage
        Layout.fillWidth: true
        text: qsTr("You can view these policies. Changing them requires the “Manage data retention” permission.")
        textFormat: Text.PlainText
        color: Theme.textMuted
        wrapMode: Text.Wrap
    }

    Repeater {
        model: overview.loaded ? panel.kinds : []
        delegate: RetentionKindEditor {
            required property string modelData
            Layout.fillWidth: true
            api: panel.api
            overview: overview
            kind: modelData
            canManage: panel.canManage
        }
    }

    Label {
        objectName: "pendingDeletions"
        visible: overview.loaded && overview.pendingLine !== ""
        Layout.fillWidth: true
        text: overview.pendingLine
        textFormat: Text.PlainText
        color: overview.pendingWarning ? Theme.warning : Theme.textMuted
        wrapMode: Text.Wrap
    }
}
