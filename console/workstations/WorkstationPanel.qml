pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Workstations

// One workstation's detail panel: slides in from the right over a dimmed backdrop and shows the store's
// current record — header, identity warning, presence, load — with its tabs and footer. The host makes
// a new one for every workstation, so nothing of one workstation's panel reaches another's.
Item {
    id: panel

    required property WorkstationStore store
    required property ApiClient api
    required property string workstationId
    property string role: ""
    // The window's capability set (or null) and the archive engine the recordings tab plays from.
    property var capabilities: null
    property var archiveEngine: null
    // The window's context: the Certificates tab saves a PFX through its bridge.
    property var context: null
    // Whether the host can open the add-workstation dialog; "Register … as a new VM" shows only then.
    property bool canRegister: false
    readonly property WorkstationPanelModel model: panelModel
    // The record and the presence line as plain objects.
    readonly property var record: panelModel.record
    readonly property var presence: panelModel.presence

    signal closeRequested()
    signal openStreamRequested(string vmId, string vmName, string employee)
    signal registerRequested(string tailscaleAddress)

    // The tabs that are views of other parts of the console, loaded by address; each names what it
    // takes from `given`. An empty url is a tab whose view is not part of this build yet.
    readonly property var tabPages: ({
        policy: { url: "qrc:/KorvaneTeam/Policies/PolicyTab.qml", takes: ["api", "workstationId", "editable"] },
        guard: { url: "qrc:/KorvaneTeam/Policies/GuardPanel.qml", takes: ["api", "workstationId", "editable"] },
        software: { url: "qrc:/KorvaneTeam/Workstations/SoftwareTab.qml", takes: ["api", "vmId", "canManage"] },
        limits: { url: "qrc:/KorvaneTeam/Workstations/TimeLimitsTab.qml", takes: ["api", "vmId", "canManage"] },
        transfers: { url: "qrc:/KorvaneTeam/Workstations/TransfersTab.qml", takes: ["api", "vmId", "canManage"] },
        recordings: { url: "qrc:/KorvaneTeam/Media/RecordingsList.qml", takes: ["api", "engine", "vmId", "employee", "canDelete"] },
        report: { url: "qrc:/KorvaneTeam/Media/ReportView.qml", takes: ["api", "vmId"] },
        certificates: { url: "qrc:/KorvaneTeam/Workstations/CertificatesTab.qml", takes: ["api", "vmId", "vmCode", "context"] }
    })
    // Blocks of the Overview that belong to other parts of the page; an empty url shows nothing.
    readonly property var overviewBlocks: ({
        agentSetup: { url: "qrc:/KorvaneTeam/Workstations/AgentSetupBlock.qml", takes: ["api", "vmId"] },
        uninstallPassword: { url: "qrc:/KorvaneTeam/Workstations/UninstallPasswordBlock.qml", takes: ["api", "vmId"] }
    })
    readonly property bool manageGuard: capabilities !== null && capabilities.names !== undefined
                                        && capabilities.names.indexOf("ManageGitHubGuard") >= 0
    readonly property bool deleteRecordings: capabilities !== null && capabilities.names !== undefined
                                             && capabilities.names.indexOf("DeleteRecordings") >= 0

    // What a tab or block may take: the id both as `vmId` and `workstationId`, and its may-manage flag
    // under the names the views use.
    function givenFor(canManage: bool) {
        return {
            api: panel.api,
            engine: panel.archiveEngine,
            vmId: panel.workstationId,
            workstationId: panel.workstationId,
            vmCode: panel.record.vmId !== undefined ? panel.record.vmId : "",
            context: panel.context,
            employee: panel.record.employee !== undefined ? panel.record.employee : "",
            canManage: canManage,
            editable: canManage,
            canDelete: canManage
        };
    }

    function showTab(id: string) {
        panelModel.selectTab(id);
        const page = tabPages[id];
        if (!page) {
            tabLoader.source = "";
            return;
        }
        if (page.url === "") {
            tabLoader.source = "";
            return;
        }
        let canManage = false;
        for (const tab of panelModel.tabs) {
            if (tab.id === id)
                canManage = tab.canManage;
        }
        const all = givenFor(canManage);
        const properties = {};
        for (const name of page.takes)
            properties[name] = all[name];
        tabLoader.setSource(page.url, properties);
    }

    objectName: "workstationPanel"
    focus: true
    Keys.onEscapePressed: panel.closeRequested()

    WorkstationPanelModel {
        id: panelModel

        store: panel.store
        workstationId: panel.workstationId
        role: panel.role
        manageGuard: panel.manageGuard
        deleteRecordings: panel.deleteRecordings
        heartbeatTicking: panel.visible && panelModel.currentTab === "overview"
        onCloseRequested: panel.closeRequested()
        onOpenStreamRequested: (vmId, vmName, employee) => panel.openStreamRequested(vmId, vmName, employee)
        onRegisterRequested: address => panel.registerRequested(address)
    }

    Rectangle {
        objectName: "panelBackdrop"
        anchors.fill: parent
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.32)

        MouseArea {
            anchors.fill: parent
            onClicked: panel.closeRequested()
        }
    }

    Rectangle {
        id: drawer

        anchors { top: parent.top; bottom: parent.bottom }
        width: Math.min(parent.width, 640)
        x: parent.width - width
        color: Theme.surface
        border.color: Theme.border

        // Clicks inside the panel never reach the backdrop.
        MouseArea {
            anchors.fill: parent
        }

        // Slides in once, when the panel opens.
        transform: Translate {
            id: slide
        }
        NumberAnimation {
            target: slide
            property: "x"
            from: drawer.width
            to: 0
            duration: 180
            easing.type: Easing.OutCubic
            running: true
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 20
            spacing: 12

            // Employee and close.
            RowLayout {
                Layout.fillWidth: true
                spacing: 12

                Rectangle {
                    Layout.preferredWidth: 44
                    Layout.preferredHeight: 44
                    radius: 22
                    color: Tone.tint("info", Theme.dark ? 0.3 : 0.16)
                    Label {
                        anchors.centerIn: parent
                        text: panel.record.initials !== undefined ? panel.record.initials : "?"
                        textFormat: Text.PlainText
                        color: Theme.info
                        font.weight: Font.DemiBold
                    }
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        objectName: "panelEmployee"
                        Layout.fillWidth: true
                        text: panel.record.employee !== undefined ? panel.record.employee : ""
                        textFormat: Text.PlainText
                        color: Theme.text
                        font.pixelSize: 17
                        font.weight: Font.DemiBold
                        elide: Text.ElideRight
                    }
                    Label {
                        Layout.fillWidth: true
                        text: panelModel.subline
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                        elide: Text.ElideRight
                    }
                }
                IconButton {
                    objectName: "panelCloseButton"
                    iconName: "close"
                    label: qsTr("Close details")
                    onClicked: panel.closeRequested()
                }
            }

            // Status, name and Disconnect.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                StatusBadge {
                    objectName: "panelStatus"
                    label: panelModel.statusLabel
                    tone: panelModel.statusTone
                    pulses: panelModel.statusPulses
                }
                Label {
                    text: "·"
                    color: Theme.textMuted
                }
                Label {
                    Layout.fillWidth: true
                    text: panel.record.vm !== undefined ? panel.record.vm : ""
                    textFormat: Text.PlainText
                    color: Theme.text
                    elide: Text.ElideRight
                }
                Button {
                    objectName: "disconnectButton"
                    visible: panelModel.superAdministrator
                    enabled: panelModel.canDisconnect
                    text: panelModel.disconnecting ? qsTr("Disconnecting…") : qsTr("Disconnect")
                    Material.foreground: Theme.danger
                    ToolTip.text: qsTr("Force this machine's agent offline now (POST /api/vms/%1/disconnect)").arg(panel.workstationId)
                    ToolTip.visible: hovered
                    ToolTip.delay: 500
                    onClicked: panelModel.disconnectMachine()
                }
            }

            IdentityWarningCard {
                Layout.fillWidth: true
                visible: panelModel.cardVisible
                model: panelModel
                canRegister: panel.canRegister
            }

            // Who is watching.
            Rectangle {
                objectName: "presenceLine"
                Layout.fillWidth: true
                visible: panel.presence.visible === true
                implicitHeight: presenceRow.implicitHeight + 12
                radius: 6
                color: panel.presence.live === true ? Tone.tint("danger", Theme.dark ? 0.2 : 0.1) : "transparent"

                RowLayout {
                    id: presenceRow

                    anchors { left: parent.left; right: parent.right; verticalCenter: parent.verticalCenter; margins: 8 }
                    spacing: 8

                    Rectangle {
                        readonly property color dotColor: panel.presence.live === true ? Theme.danger : Theme.success

                        visible: panel.presence.unavailable !== true
                        Layout.preferredWidth: 8
                        Layout.preferredHeight: 8
                        radius: 4
                        color: presencePulse.bright || panel.presence.live !== true
                               ? dotColor : Qt.rgba(dotColor.r, dotColor.g, dotColor.b, 0.3)

                        Pulse {
                            id: presencePulse

                            running: panel.presence.live === true
                        }
                    }
                    Label {
                        objectName: "presenceText"
                        Layout.fillWidth: true
                        text: panel.presence.text !== undefined ? panel.presence.text : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: panel.presence.live === true ? Theme.danger
                             : panel.presence.unavailable === true ? Theme.textMuted : Theme.text
                        font.weight: panel.presence.live === true ? Font.DemiBold : Font.Normal
                    }
                    Label {
                        objectName: "presenceViewers"
                        visible: text !== ""
                        text: panel.presence.viewers !== undefined ? panel.presence.viewers : ""
                        textFormat: Text.PlainText
                        color: Theme.textMuted
                    }
                }
            }

            // Load of a connected workstation.
            RowLayout {
                objectName: "loadBars"
                Layout.fillWidth: true
                visible: panelModel.connected
                spacing: 16

                Repeater {
                    model: panelModel.loadBars
                    delegate: RowLayout {
                        id: loadBar

                        required property var modelData

                        spacing: 6
                        Label {
                            text: loadBar.modelData.label
                            textFormat: Text.PlainText
                            color: Theme.textMuted
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                        }
                        UtilisationCell {
                            reading: loadBar.modelData.reading
                        }
                    }
                }
            }

            // Tabs.
            Flickable {
                Layout.fillWidth: true
                Layout.preferredHeight: 36
                contentWidth: tabRow.implicitWidth
                contentHeight: height
                flickableDirection: Flickable.HorizontalFlick
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentWidth > width
                clip: true

                Row {
                    id: tabRow

                    objectName: "panelTabs"
                    spacing: 2

                    Repeater {
                        model: panelModel.tabs
                        delegate: AbstractButton {
                            id: tabButton

                            required property var modelData
                            readonly property bool chosen: panelModel.currentTab === modelData.id

                            objectName: "tab_" + modelData.id
                            height: 34
                            leftPadding: 12
                            rightPadding: 12
                            hoverEnabled: true
                            checkable: true
                            checked: chosen
                            text: modelData.label
                            Accessible.role: Accessible.PageTab
                            Accessible.name: modelData.label
                            onClicked: panel.showTab(modelData.id)

                            background: Rectangle {
                                color: tabButton.hovered && !tabButton.chosen ? Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.06) : "transparent"
                                Rectangle {
                                    anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
                                    height: 2
                                    color: tabButton.chosen ? Theme.accent : "transparent"
                                }
                            }
                            contentItem: Label {
                                text: tabButton.text
                                textFormat: Text.PlainText
                                verticalAlignment: Text.AlignVCenter
                                color: tabButton.chosen ? Theme.accent : Theme.textMuted
                                font.pixelSize: 13
                                font.weight: tabButton.chosen ? Font.DemiBold : Font.Normal
                            }
                        }
                    }
                }
            }
            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                Layout.topMargin: -12
                color: Theme.border
            }

            // The selected tab.
            Item {
                Layout.fillWidth: true
                Layout.fillHeight: true

                ScrollView {
                    id: ownTabs

                    anchors.fill: parent
                    visible: panelModel.currentTab === "overview" || panelModel.currentTab === "metrics"
                             || panelModel.currentTab === "activity"
                    contentWidth: availableWidth
                    clip: true

                    ColumnLayout {
                        width: ownTabs.availableWidth

                        PanelOverviewTab {
                            objectName: "overviewTab"
                            Layout.fillWidth: true
                            visible: panelModel.currentTab === "overview"
                            model: panelModel
                            blocks: panel.overviewBlocks
                            given: panel.givenFor(false)
                        }
                        PanelMetricsTab {
                            objectName: "metricsTab"
                            Layout.fillWidth: true
                            visible: panelModel.currentTab === "metrics"
                            model: panelModel
                        }
                        PanelActivityTab {
                            objectName: "activityTab"
                            Layout.fillWidth: true
                            visible: panelModel.currentTab === "activity"
                            activity: panelModel.activity
                        }
                    }
                }

                Loader {
                    id: tabLoader

                    objectName: "tabLoader"
                    anchors.fill: parent
                    visible: !ownTabs.visible && status === Loader.Ready
                }

                Label {
                    objectName: "tabPlaceholder"
                    anchors.centerIn: parent
                    width: parent.width - 32
                    visible: !ownTabs.visible && tabLoader.status === Loader.Null
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    color: Theme.textMuted
                    text: qsTr("This tab is not available in this build yet.")
                }
            }

            // Footer.
            RowLayout {
                Layout.fillWidth: true
                spacing: 8

                Button {
                    objectName: "openLiveStreamButton"
                    Layout.fillWidth: true
                    text: panelModel.footerText
                    enabled: panelModel.footerEnabled
                    highlighted: true
                    onClicked: panelModel.openLiveStream()
                }
                Button {
                    objectName: "panelFooterClose"
                    text: qsTr("Close")
                    flat: true
                    onClicked: panel.closeRequested()
                }
            }
        }
    }
}
