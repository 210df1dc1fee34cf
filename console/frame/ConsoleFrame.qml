import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Frame
import KorvaneTeam.Analytics
import KorvaneTeam.Media

// The signed-in console: the sidebar (a drawer in narrow windows), the header, the status banners and
// the current section.
Rectangle {
    id: consoleFrame

    required property ConsoleSession session
    required property WindowContext context
    required property ApiClient api

    readonly property FrameViewModel frame: frameModel
    readonly property bool narrow: width <= 860
    property bool sidebarCollapsed: false
    // The header's "Korvane AI" panel is open (for this frame only; not stored).
    property bool insightsOpen: false

    // The window clears to the background colour (see ConsoleRoot).
    color: "transparent"

    FrameViewModel {
        id: frameModel
        api: consoleFrame.api
        location: consoleFrame.context.location
        signedIn: consoleFrame.session.signedIn
        // Hidden in the tray or minimised: nothing on screen needs the minute refresh.
        windowVisible: consoleFrame.Window.visibility !== Window.Hidden
                       && consoleFrame.Window.visibility !== Window.Minimized
    }

    // Saving to this computer runs while an administrator is signed in inside the desktop app.
    ArchiveSyncSession {
        api: consoleFrame.api
        context: consoleFrame.context
        signedIn: consoleFrame.session.signedIn
    }

    onNarrowChanged: if (!narrow) drawer.close()
    // Snapshots on cards anywhere (approvals, violations) come through the signed-in client.
    Component.onCompleted: ScreenshotImages.use(consoleFrame.api)

    function chooseSection(id: string) {
        frameModel.chooseSection(id);
        drawer.close();
    }

    Shortcut {
        sequence: "Alt+Left"
        onActivated: frameModel.back()
    }
    Shortcut {
        sequence: "Alt+Right"
        onActivated: frameModel.forward()
    }

    // The mouse's back and forward buttons; every other click goes through to what lies beneath.
    MouseArea {
        anchors.fill: parent
        z: 100
        acceptedButtons: Qt.BackButton | Qt.ForwardButton
        propagateComposedEvents: true
        onPressed: mouse => {
            if (mouse.button === Qt.BackButton)
                frameModel.back();
            else if (mouse.button === Qt.ForwardButton)
                frameModel.forward();
        }
    }

    FrameSidebar {
        id: wideSidebar
        visible: !consoleFrame.narrow
        z: 2 // the edge button overlaps the header
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        width: visible ? (consoleFrame.sidebarCollapsed ? 72 : 248) : 0
        frame: frameModel
        session: consoleFrame.session
        collapsed: consoleFrame.sidebarCollapsed
        collapsible: true
        onSectionChosen: id => consoleFrame.chooseSection(id)
        onCollapseToggled: consoleFrame.sidebarCollapsed = !consoleFrame.sidebarCollapsed
    }

    Drawer {
        id: drawer
        objectName: "navigationDrawer"
        width: 260
        height: consoleFrame.height
        interactive: consoleFrame.narrow
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        FrameSidebar {
            anchors.fill: parent
            frame: frameModel
            session: consoleFrame.session
            collapsed: false
            collapsible: false
            onSectionChosen: id => consoleFrame.chooseSection(id)
        }
    }

    ColumnLayout {
        anchors.top: parent.top
        anchors.bottom: parent.bottom
        anchors.left: wideSidebar.right
        anchors.right: parent.right
        spacing: 0

        FrameHeader {
            Layout.fillWidth: true
            frame: frameModel
            session: consoleFrame.session
            narrow: consoleFrame.narrow
            insightsOpen: consoleFrame.insightsOpen
            onNavigationMenuRequested: drawer.open()
            onInsightsToggled: consoleFrame.insightsOpen = !consoleFrame.insightsOpen
        }

        FrameBanners {
            Layout.fillWidth: true
            Layout.fillHeight: false
            store: frameModel.store
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Loader {
                id: sectionView
                objectName: "sectionView"
                anchors.fill: parent

                // The sections built so far: id -> page and what it takes. Given at creation (declare
                // them `required property`): `api`, `store`, `context`, `capabilities` (the window's one
                // set), `access` (role and section rules). Kept bound while the page shows (plain
                // properties): `searchText`, `role`, `lockedOutIds`, `maintenanceIds`. Every other
                // section shows a placeholder naming it.
                readonly property var pages: ({
                    vms: { url: "qrc:/KorvaneTeam/Workstations/VirtualMachinesSection.qml", takes: ["api", "store", "context", "capabilities", "archiveEngine", "searchText", "role", "lockedOutIds", "maintenanceIds"] },
                    live: { url: "qrc:/KorvaneTeam/Live/LiveMonitoringSection.qml", takes: ["api", "store", "context"] },
                    screenshots: { url: "qrc:/KorvaneTeam/Media/ScreenshotsSection.qml", takes: ["api", "store", "context", "capabilities", "searchText"] },
                    recordings: { url: "qrc:/KorvaneTeam/Media/RecordingsSection.qml", takes: ["api", "store", "context", "capabilities", "searchText"] },
                    admins: { url: "qrc:/KorvaneTeam/Administration/AdministratorsSection.qml", takes: ["api"] },
                    security: { url: "qrc:/KorvaneTeam/Security/SecurityCenterSection.qml", takes: ["api"] },
                    logs: { url: "qrc:/KorvaneTeam/Security/LogsSection.qml", takes: ["api", "store", "context", "capabilities"] },
                    policies: { url: "qrc:/KorvaneTeam/Policies/PoliciesSection.qml", takes: ["api", "store", "access", "capabilities"] },
                    settings: { url: "qrc:/KorvaneTeam/Policies/SettingsSection.qml", takes: ["api", "store", "access", "capabilities"] },
                    korvanedns: { url: "qrc:/KorvaneTeam/DnsFilter/KorvaneDnsSection.qml", takes: ["api", "store", "context", "capabilities"] },
                    analytics: { url: "qrc:/KorvaneTeam/Analytics/AnalyticsSection.qml", takes: ["api", "store", "role"] },
                    dashboard: { url: "qrc:/KorvaneTeam/Analytics/DashboardSection.qml", takes: ["api", "store", "searchText"] },
                    messages: { url: "qrc:/KorvaneTeam/Portal/messaging/AdminMessagesSection.qml", takes: ["api", "context", "capabilities"] },
                    employees: { url: "qrc:/KorvaneTeam/Employees/EmployeesSection.qml", takes: ["api", "store", "capabilities", "searchText", "role"] }
                })

                // What a page may take: fixed services, and live values re-read through their getters.
                readonly property var services: ({
                    api: () => consoleFrame.api,
                    store: () => frameModel.store,
                    context: () => consoleFrame.context,
                    capabilities: () => frameModel.capabilities,
                    access: () => frameModel.access,
                    archiveEngine: () => MediaArchive.engineFor(consoleFrame.api, consoleFrame.context)
                })
                readonly property var liveValues: ({
                    searchText: () => frameModel.searchText,
                    role: () => frameModel.access.role,
                    lockedOutIds: () => frameModel.lockedOutIds,
                    maintenanceIds: () => frameModel.maintenanceIds
                })

                // The entry of the page on show, or null while a placeholder shows.
                property var shownPage: null

                // A new view at every change: sections keep no state when left.
                function show() {
                    const page = pages[frameModel.currentSection];
                    shownPage = page && frameModel.store ? page : null;
                    if (frameModel.currentSection === "korvanedns" && frameModel.dnsStatusError !== "") {
                        // Whether the module is on could not be read: say so rather than show or hide it.
                        shownPage = null;
                        setSource("qrc:/KorvaneTeam/Frame/SectionUnavailable.qml", {
                            frame: frameModel,
                            heading: frameModel.currentLabel,
                            message: frameModel.dnsStatusError
                        });
                    } else if (shownPage) {
                        const given = {};
                        for (const name of page.takes) {
                            const read = services[name] || liveValues[name];
                            if (read)
                                given[name] = read();
                        }
                        setSource(page.url, given);
                    } else {
                        setSource("qrc:/KorvaneTeam/Ui/PlaceholderPage.qml", {
                            heading: frameModel.currentLabel,
                            explanation: qsTr("This section is not available in this build yet.")
                        });
                    }
                }

                Component.onCompleted: show()
                onLoaded: {
                    if (!shownPage || !item)
                        return;
                    for (const name of shownPage.takes) {
                        const read = liveValues[name];
                        if (read)
                            item[name] = Qt.binding(read);
                    }
                }
            }

            Connections {
                target: frameModel
                function onCurrentSectionChanged() { sectionView.show(); }
                function onStoreChanged() { sectionView.show(); }
                function onDnsFilteringChanged() {
                    if (frameModel.currentSection === "korvanedns")
                        sectionView.show();
                }
            }

            Connections {
                target: sectionView.item
                ignoreUnknownSignals: true
                function onOpenStreamRequested(vmId: string, vmName: string, employee: string) {
                    frameModel.openStream(vmId, vmName, employee);
                }
            }

            // The "Korvane AI" insights beside the section; it follows the store only while open.
            InsightsPanel {
                objectName: "insightsPanel"
                visible: consoleFrame.insightsOpen && frameModel.store !== null
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.right: parent.right
                width: Math.min(parent.width, 380)
                z: 3
                store: frameModel.store
                onCloseRequested: consoleFrame.insightsOpen = false
            }

            BreakNotices {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 16
                width: Math.min(parent.width - 32, 380)
                store: frameModel.store
            }
        }
    }
}
