pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Security

// The audit trail: search applied on Enter, the type filter, the result shortcuts, the export, the
// table and its pages.
ColumnLayout {
    id: tab

    required property ApiClient api
    required property WindowContext context
    required property LogsAccess access
    property WorkstationStore store: null

    readonly property AuditEventsModel events: auditEvents
    readonly property string appliedSearch: auditEvents.search
    readonly property string appliedType: auditEvents.eventType

    objectName: "auditTrail"
    spacing: 12

    function applySearch(text: string) {
        searchField.text = text;
        auditEvents.search = text.trim();
    }

    function clearFilters() {
        searchField.text = "";
        auditEvents.search = "";
        auditEvents.eventType = "";
        typeBox.currentIndex = 0;
    }

    AuditEventsModel {
        id: auditEvents
        api: tab.api
        store: tab.store
        actorNames: tab.access.actorNames
        Component.onCompleted: active = true
    }

    AuditExport {
        id: exporter
        api: tab.api
        context: tab.context
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        TextField {
            id: searchField
            objectName: "searchField"
            Layout.preferredWidth: 280
            placeholderText: qsTr("Search result, IP, metadata…")
            selectByMouse: true
            onAccepted: auditEvents.search = text.trim()
        }
        ComboBox {
            id: typeBox
            objectName: "typeFilter"
            Layout.preferredWidth: 280
            model: SecurityFormat.eventTypeChoices()
            textRole: "label"
            valueRole: "value"
            onActivated: auditEvents.eventType = currentValue
        }
        Repeater {
            model: [qsTr("Success"), qsTr("Denied"), qsTr("Failed"), qsTr("Abandoned")]
            delegate: Button {
                required property string modelData
                readonly property string word: modelData.toLowerCase()
                objectName: "shortcut-" + word
                text: modelData
                flat: tab.appliedSearch !== word
                highlighted: tab.appliedSearch === word
                onClicked: tab.applySearch(word)
            }
        }
        Button {
            objectName: "clearFilters"
            visible: tab.appliedSearch !== "" || tab.appliedType !== ""
            text: qsTr("Clear")
            flat: true
            onClicked: tab.clearFilters()
        }
        Item { Layout.fillWidth: true }

        // The export: a button for those who may, a disabled mark for the others.
        Button {
            objectName: "exportButton"
            visible: tab.access.canExport && !exporter.running
            text: qsTr("Export CSV")
            onClicked: exporter.start(tab.appliedSearch, tab.appliedType)
        }
        RowLayout {
            objectName: "exportProgress"
            visible: exporter.running
            Label {
                objectName: "exportProgressText"
                text: exporter.progressText
                color: Theme.textMuted
            }
            Button {
                objectName: "exportCancel"
                text: qsTr("Cancel")
                flat: true
                onClicked: exporter.cancel()
            }
        }
        Label {
            id: exportMark
            objectName: "exportDisabled"
            visible: !tab.access.canExport
            text: qsTr("Export (Super Admin only)")
            color: Theme.textMuted
            opacity: 0.7
            HoverHandler { id: markHover }
            ToolTip.visible: markHover.hovered
            ToolTip.text: qsTr("Only Super Administrators can export audit logs")
        }
    }

    NoticeLine {
        id: exportNotice
        objectName: "exportNotice"
        Layout.fillWidth: true
        Connections {
            target: exporter
            function onStateChanged() {
                if (exporter.errorText !== "")
                    exportNotice.show(exporter.errorText, "error");
                else if (exporter.savedPath !== "")
                    exportNotice.show(qsTr("Saved the audit log to %1").arg(exporter.savedPath), "success");
            }
        }
    }

    // Column widths shared by the header and the rows.
    readonly property var columns: [0.17, 0.25, 0.17, 0.15, 0.13, 0.13]

    Rectangle {
        Layout.fillWidth: true
        Layout.fillHeight: true
        radius: 8
        color: Theme.surface
        border.color: Theme.border

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 1
            spacing: 0

            Row {
                id: header
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                leftPadding: 12
                Repeater {
                    model: [qsTr("TIMESTAMP (UTC)"), qsTr("EVENT"), qsTr("ADMINISTRATOR"), qsTr("VM"), qsTr("SOURCE IP"), qsTr("RESULT")]
                    delegate: Label {
                        required property string modelData
                        required property int index
                        width: (header.width - 24) * tab.columns[index]
                        height: 36
                        verticalAlignment: Text.AlignVCenter
                        text: modelData
                        color: Theme.textMuted
                        font.pixelSize: 11
                        font.weight: Font.DemiBold
                    }
                }
            }
            Rectangle { Layout.fillWidth: true; Layout.preferredHeight: 1; color: Theme.border }

            Label {
                objectName: "eventsError"
                visible: auditEvents.errorText !== "" && !auditEvents.loading
                Layout.fillWidth: true
                Layout.margins: 12
                text: auditEvents.errorText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.danger
            }
            Label {
                objectName: "eventsEmpty"
                visible: auditEvents.errorText === "" && auditEvents.loaded && auditEvents.count === 0 && !auditEvents.loading
                Layout.margins: 12
                text: qsTr("No audit events match this filter")
                color: Theme.textMuted
            }
            BusyIndicator {
                visible: running
                running: auditEvents.loading
                Layout.alignment: Qt.AlignHCenter
            }

            ListView {
                id: rows
                objectName: "eventRows"
                Layout.fillWidth: true
                Layout.fillHeight: true
                visible: auditEvents.errorText === ""
                clip: true
                model: auditEvents
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: Item {
                    id: eventRow
                    required property string timestamp
                    required property string eventLabel
                    required property string actor
                    required property string vm
                    required property string source
                    required property string result
                    required property string resultTone
                    width: rows.width
                    height: 36
                    Row {
                        anchors.fill: parent
                        leftPadding: 12
                        Repeater {
                            model: [eventRow.timestamp, eventRow.eventLabel, eventRow.actor, eventRow.vm, eventRow.source]
                            delegate: Label {
                                required property string modelData
                                required property int index
                                width: (rows.width - 24) * tab.columns[index]
                                height: 36
                                rightPadding: 8
                                verticalAlignment: Text.AlignVCenter
                                text: modelData
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: Theme.text
                            }
                        }
                        Item {
                            width: (rows.width - 24) * tab.columns[5]
                            height: 36
                            ToneChip {
                                objectName: "resultChip"
                                anchors.verticalCenter: parent.verticalCenter
                                text: eventRow.result
                                tone: eventRow.resultTone
                            }
                        }
                    }
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Theme.border
                        opacity: 0.6
                    }
                }
            }
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Label {
            objectName: "footer"
            Layout.fillWidth: true
            text: auditEvents.footerText
            color: Theme.textMuted
        }
        Button {
            objectName: "previousPage"
            text: qsTr("Previous")
            enabled: auditEvents.hasPrevious && !auditEvents.loading
            onClicked: auditEvents.previousPage()
        }
        Button {
            objectName: "nextPage"
            text: qsTr("Next")
            enabled: auditEvents.hasNext && !auditEvents.loading
            onClicked: auditEvents.nextPage()
        }
    }
}
