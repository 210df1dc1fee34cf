pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations
import KorvaneTeam.Media
import KorvaneTeam.Security

// What one workstation's agent reported about foreground work, a page at a time.
ColumnLayout {
    id: tab

    required property ApiClient api
    required property WorkstationStore store

    readonly property ActivityModel samples: activitySamples

    objectName: "activity"
    spacing: 12

    // "{name} ({employee name, else workstation code})".
    function labelOf(record: var): string {
        if (!record || record.vm === undefined)
            return "";
        return record.vm + " (" + (record.employee !== "" ? record.employee : record.vmId) + ")";
    }

    Component.onCompleted: ScreenshotImages.use(api)

    ActivityModel {
        id: activitySamples
        api: tab.api
        vmId: machines.currentValue ?? ""
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 8

        ComboBox {
            id: machines
            objectName: "vmChooser"
            Layout.preferredWidth: 340
            enabled: tab.store.count > 0
            model: tab.store
            textRole: "vm"
            valueRole: "id"
            displayText: tab.store.count > 0 && currentIndex >= 0 ? tab.labelOf(tab.store.get(currentValue)) : qsTr("No VMs")
            Component.onCompleted: if (count > 0) currentIndex = 0
            onCountChanged: if (count > 0 && currentIndex < 0) currentIndex = 0
            delegate: ItemDelegate {
                required property int index
                required property string vm
                required property string employee
                required property string vmId
                width: machines.width
                text: tab.labelOf({ vm: vm, employee: employee, vmId: vmId })
                highlighted: machines.highlightedIndex === index
            }
        }
        Repeater {
            model: [{ value: "", label: qsTr("All") }, { value: "Productive", label: qsTr("Productive") },
                    { value: "Neutral", label: qsTr("Neutral") }, { value: "Unproductive", label: qsTr("Unproductive") },
                    { value: "Unknown", label: qsTr("Unknown") }]
            delegate: Button {
                required property var modelData
                objectName: "category-" + (modelData.value === "" ? "all" : modelData.value)
                text: modelData.label
                flat: activitySamples.category !== modelData.value
                highlighted: activitySamples.category === modelData.value
                onClicked: activitySamples.category = modelData.value
            }
        }
        Item { Layout.fillWidth: true }
        Button {
            objectName: "refreshActivity"
            text: qsTr("Refresh")
            enabled: activitySamples.vmId !== "" && !activitySamples.loading
            onClicked: activitySamples.reload()
        }
    }

    Label {
        objectName: "vmsError"
        visible: tab.store.errorText !== "" && tab.store.count === 0
        text: tab.store.errorText !== "" ? tab.store.errorText : qsTr("Failed to load VMs.")
        textFormat: Text.PlainText
        color: Theme.danger
    }
    Label {
        objectName: "activityError"
        visible: activitySamples.errorText !== "" && !activitySamples.loading
        Layout.fillWidth: true
        text: activitySamples.errorText
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Theme.danger
    }
    BusyIndicator {
        visible: running
        running: activitySamples.loading
        Layout.alignment: Qt.AlignHCenter
    }
    ColumnLayout {
        objectName: "activityEmpty"
        visible: activitySamples.loaded && activitySamples.count === 0 && activitySamples.errorText === "" && !activitySamples.loading
        Label {
            text: qsTr("No activity recorded for this machine yet")
            color: Theme.text
            font.weight: Font.DemiBold
        }
        Label {
            text: qsTr("Samples appear here once the agent reports activity (enable Activity Logging in Policies).")
            color: Theme.textMuted
        }
    }

    readonly property var columns: [0.15, 0.15, 0.26, 0.14, 0.1, 0.08, 0.12]

    Row {
        id: header
        visible: activitySamples.count > 0
        Layout.fillWidth: true
        Repeater {
            model: [qsTr("Time"), qsTr("Application"), qsTr("Window / URL"), qsTr("Task"), qsTr("Category"), qsTr("Duration"), ""]
            delegate: Label {
                required property string modelData
                required property int index
                width: header.width * tab.columns[index]
                text: modelData.toUpperCase()
                color: Theme.textMuted
                font.pixelSize: 11
                font.weight: Font.DemiBold
            }
        }
    }

    ListView {
        id: rows
        objectName: "activityRows"
        Layout.fillWidth: true
        Layout.fillHeight: true
        visible: activitySamples.count > 0
        clip: true
        model: activitySamples
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        delegate: Row {
            id: sample
            required property string time
            required property string application
            required property string windowOrUrl
            required property bool isLink
            required property string task
            required property string category
            required property string duration
            required property string screenshotRef
            required property string screenshotTitle
            width: rows.width
            height: 40

            Repeater {
                model: [sample.time, sample.application]
                delegate: Label {
                    required property string modelData
                    required property int index
                    width: rows.width * tab.columns[index]
                    height: 40
                    rightPadding: 8
                    verticalAlignment: Text.AlignVCenter
                    text: modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: Theme.text
                }
            }
            Label {
                objectName: "windowOrUrl"
                width: rows.width * tab.columns[2]
                height: 40
                rightPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: sample.windowOrUrl
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: sample.isLink ? Theme.accent : Theme.text
                font.underline: sample.isLink
                // Only http and https addresses open, in the system browser, on an explicit click.
                MouseArea {
                    anchors.fill: parent
                    enabled: sample.isLink
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Qt.openUrlExternally(sample.windowOrUrl)
                }
            }
            Label {
                width: rows.width * tab.columns[3]
                height: 40
                rightPadding: 8
                verticalAlignment: Text.AlignVCenter
                text: sample.task
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.text
            }
            Item {
                width: rows.width * tab.columns[4]
                height: 40
                ToneChip {
                    anchors.verticalCenter: parent.verticalCenter
                    text: sample.category
                    tone: SecurityFormat.categoryTone(sample.category)
                }
            }
            Label {
                width: rows.width * tab.columns[5]
                height: 40
                verticalAlignment: Text.AlignVCenter
                text: sample.duration
                color: Theme.text
            }
            Item {
                width: rows.width * tab.columns[6]
                height: 40
                Button {
                    objectName: "viewScreenshot"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: sample.screenshotRef !== ""
                    text: qsTr("View task screenshot")
                    flat: true
                    font.pixelSize: 12
                    onClicked: {
                        screenshot.title = sample.screenshotTitle;
                        screenshot.source = ScreenshotImages.source(sample.screenshotRef);
                        screenshot.open();
                    }
                }
            }
        }
    }

    RowLayout {
        visible: activitySamples.rangeText !== ""
        Layout.fillWidth: true
        Label {
            objectName: "activityRange"
            Layout.fillWidth: true
            text: activitySamples.rangeText
            color: Theme.textMuted
        }
        Button {
            text: "‹"
            enabled: activitySamples.hasPrevious && !activitySamples.loading
            onClicked: activitySamples.previousPage()
        }
        Button {
            text: "›"
            enabled: activitySamples.hasNext && !activitySamples.loading
            onClicked: activitySamples.nextPage()
        }
    }

    SnapshotView {
        id: screenshot
    }
}
