pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Media
import KorvaneTeam.Retention

// The Screenshots section: the save panel, the employees and the chosen employee's screenshots by
// local day, with the viewer, the date range and deletion.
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
    readonly property bool canDelete: capabilities.loaded && capabilities.has("DeleteScreenshots")
    readonly property string employee: employees.chosenEmployee

    Component.onCompleted: {
        ScreenshotImages.use(api);
        capabilities.request(); // nothing when the set is already loaded or on its way
    }

    EmployeeListModel {
        id: employees
        store: section.store
        searchText: section.searchText
    }

    ScreenshotsBrowser {
        id: browser
        objectName: "screenshotsBrowser"
        api: section.api
        vmId: employees.chosenVmId
    }

    MediaDeletion {
        id: deletion
        objectName: "screenshotDeletion"
        api: section.api
        vmId: employees.chosenVmId
        employee: section.employee
        onNotice: (text, tone) => text === "" ? notice.clear() : notice.show(text, tone)
        onReloadRequested: browser.reload()
        onSelectionCleared: browser.clearSelection()
        onViewerCloseRequested: browser.closeViewer()
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        Label {
            objectName: "heading"
            Layout.fillWidth: true
            text: qsTr("Screenshots") + (section.searchText.trim() === "" ? ""
                  : " — " + Format.count(employees.count) + (employees.count === 1 ? qsTr(" result") : qsTr(" results")))
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Screenshots captured by each employee's agent (every second; an unchanged screen is not stored again). Select an employee to view theirs.")
            textFormat: Text.PlainText
            color: Theme.textMuted
            wrapMode: Text.Wrap
        }

        SaveToComputerPanel {
            objectName: "savePanel"
            Layout.fillWidth: true
            engine: section.engine
        }

        NoticeLine {
            id: notice
            objectName: "notice"
            Layout.fillWidth: true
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
                text: qsTr("Screenshots appear here once an enrolled machine captures them.")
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
                text: qsTr("Select an employee to view screenshots.")
                textFormat: Text.PlainText
                color: Theme.textMuted
            }

            ColumnLayout {
                visible: employees.chosenVmId !== ""
                Layout.fillWidth: true
                Layout.fillHeight: true
                spacing: 12

                RowLayout {
                    Layout.fillWidth: true
                    spacing: 8
                    Label {
                        objectName: "titleLine"
                        text: browser.titleText
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        font.weight: Font.DemiBold
                    }
                    RetentionBadge {
                        objectName: "retentionBadge"
                        api: section.api
                        kind: "screenshots"
                        canManage: section.canDelete
                    }
                    Item { Layout.fillWidth: true }
                    SaveAndClearButton {
                        objectName: "saveAndClear"
                        visible: section.canDelete
                        engine: section.engine
                        vmId: employees.chosenVmId
                        employee: section.employee
                        onFinished: (text, tone) => {
                            notice.show(text, tone);
                            browser.reload();
                        }
                    }
                    Button {
                        objectName: "deleteAll"
                        visible: section.canDelete && browser.daysTotal > 0
                        text: qsTr("Delete all for employee")
                        onClicked: deletion.deleteAll()
                    }
                    Button {
                        text: qsTr("Refresh")
                        onClicked: browser.reload()
                    }
                }

                RowLayout {
                    spacing: 8
                    Label { text: qsTr("From"); color: Theme.textMuted }
                    TextField {
                        objectName: "fromDate"
                        placeholderText: "YYYY-MM-DD"
                        text: browser.fromDate
                        inputMask: "9999-99-99;_"
                        onEditingFinished: browser.setFrom(text.replace(/_/g, ""))
                    }
                    Label { text: qsTr("To"); color: Theme.textMuted }
                    TextField {
                        objectName: "toDate"
                        placeholderText: "YYYY-MM-DD"
                        text: browser.toDate
                        inputMask: "9999-99-99;_"
                        onEditingFinished: browser.setTo(text.replace(/_/g, ""))
                    }
                    Button {
                        visible: browser.fromDate !== "" || browser.toDate !== ""
                        text: qsTr("Clear")
                        onClicked: browser.clearRange()
                    }
                    Button {
                        objectName: "deleteRange"
                        visible: section.canDelete && browser.rangeApplied
                        text: qsTr("Delete this range")
                        onClicked: deletion.deleteRange(browser.fromDate, browser.toDate)
                    }
                }

                DeletionJobProgress {
                    Layout.fillWidth: true
                    deletion: deletion
                }

                SelectionBar {
                    objectName: "selectionBar"
                    Layout.fillWidth: true
                    visible: section.canDelete && count > 0
                    count: browser.selectedIds.length
                    noun: count === 1 ? qsTr("screenshot") : qsTr("screenshots")
                    onClearRequested: browser.clearSelection()
                    onDeleteRequested: deletion.deleteSelected(browser.selectedIds)
                }

                BusyMark {
                    Layout.alignment: Qt.AlignHCenter
                    running: browser.loading
                    visible: running
                }
                Label {
                    objectName: "loadError"
                    visible: !browser.loading && browser.errorText !== ""
                    text: browser.errorText
                    textFormat: Text.PlainText
                    color: Theme.danger
                }

                ColumnLayout {
                    objectName: "emptyList"
                    visible: !browser.loading && browser.errorText === "" && browser.items.length === 0
                    Label {
                        text: browser.rangeApplied ? qsTr("No screenshots in this date range") : qsTr("No screenshots yet")
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: browser.rangeApplied ? qsTr("Choose different dates or clear the filter.")
                              : qsTr("Screenshots appear here once the agent captures them (enable activity screenshots in Policies).")
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }

                // At a fixed size in a plain item: resizing the navigator while its page buttons are rebuilt
                // crashes Qt 6.4's layouts.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: navigator1.visible ? navigator1.height : 0
                    PageNavigator {
                        id: navigator1
                        width: 880
                        height: 48
                        visible: browser.errorText === "" && browser.items.length > 0 && pageCount > 1
                        page: browser.page
                        pageSize: 100
                        total: browser.totalCount
                        noun: qsTr("screenshots")
                        onPageRequested: page => browser.goToPage(page)
                    }
                }

                ScrollView {
                    objectName: "grid"
                    visible: browser.errorText === "" && browser.items.length > 0
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    // A fixed preference: the content's width follows the view's, so the implicit size
                    // must not feed back into the layout.
                    Layout.preferredWidth: 600
                    Layout.preferredHeight: 400
                    clip: true
                    contentWidth: availableWidth

                    // Positioners, not layouts: wrapping tiles would make a layout polish in a loop.
                    Column {
                        id: groupsColumn
                        width: parent.width
                        spacing: 16

                        Repeater {
                            model: browser.groups

                            delegate: Column {
                                id: group

                                required property var modelData

                                width: groupsColumn.width
                                spacing: 8

                                RowLayout {
                                    spacing: 8
                                    CheckBox {
                                        visible: section.canDelete
                                        checked: browser.selectedIds.length >= 0 && browser.daySelected(group.modelData.date)
                                        onToggled: browser.setDaySelected(group.modelData.date, checked)
                                    }
                                    Label {
                                        text: group.modelData.label
                                        textFormat: Text.PlainText
                                        color: Theme.text
                                        font.weight: Font.DemiBold
                                    }
                                    Label {
                                        text: group.modelData.countText
                                        textFormat: Text.PlainText
                                        color: Theme.textMuted
                                    }
                                    Button {
                                        visible: section.canDelete
                                        flat: true
                                        text: qsTr("Delete all from this day")
                                        onClicked: deletion.deleteDay(group.modelData.date)
                                    }
                                }

                                Flow {
                                    width: group.width
                                    spacing: 12
                                    Repeater {
                                        model: group.modelData.items
                                        delegate: ScreenshotTile {
                                            id: tileDelegate
                                            required property var modelData
                                            item: modelData
                                            canDelete: section.canDelete
                                            selected: browser.selectedIds.indexOf(item.id) >= 0
                                            onOpenRequested: browser.openViewer(tileDelegate.modelData.index)
                                            onSelectToggled: on => browser.setSelected(tileDelegate.item.id, on)
                                            onDeleteRequested: deletion.deleteOne(tileDelegate.item)
                                        }
                                    }
                                }
                            }
                        }
                    }
                }

                // At a fixed size in a plain item: resizing the navigator while its page buttons are rebuilt
                // crashes Qt 6.4's layouts.
                Item {
                    Layout.fillWidth: true
                    implicitHeight: navigator2.visible ? navigator2.height : 0
                    PageNavigator {
                        id: navigator2
                        width: 880
                        height: 48
                        visible: browser.errorText === "" && browser.items.length > 0 && pageCount > 1
                        page: browser.page
                        pageSize: 100
                        total: browser.totalCount
                        noun: qsTr("screenshots")
                        onPageRequested: page => browser.goToPage(page)
                    }
                }
            }
        }
    }

    ScreenshotViewer {
        objectName: "viewer"
        browser: browser
        canDelete: section.canDelete
        onDeleteRequested: item => deletion.deleteOne(item)
    }

    DeletionDialog {
        objectName: "deletionDialog"
        deletion: deletion
    }
}
