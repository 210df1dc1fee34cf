pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Security

// Activity & Audit Logs: the activity samples of one workstation, the audit trail and, where DNS
// filtering is on and the administrator may read its logs, the DNS filtering events.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property WindowContext context
    required property CapabilitySet capabilities

    // The DNS filtering events view, once it exists; until then its tab is not offered.
    property string dnsEventsView: ""
    readonly property bool dnsTabAllowed: access.dnsEnabled && capabilities.has("KorvaneDnsViewLogs")
                                          && dnsEventsView !== ""
    readonly property LogsAccess access: access

    Component.onCompleted: access.start()

    LogsAccess {
        id: access
        api: section.api
        store: section.store
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "heading"
            text: qsTr("Activity & Audit Logs")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "namesWarning"
            visible: access.namesWarning
            Layout.fillWidth: true
            text: access.namesWarningText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Theme.warning
        }

        TabBar {
            id: tabs
            objectName: "logTabs"
            Layout.fillWidth: true
            TabButton {
                objectName: "activityTab"
                text: qsTr("Activity")
                width: implicitWidth
            }
            TabButton {
                objectName: "auditTab"
                text: qsTr("Audit Trail")
                width: implicitWidth
            }
            TabButton {
                objectName: "dnsTab"
                text: qsTr("KorvaneDNS")
                visible: section.dnsTabAllowed
                width: visible ? implicitWidth : 0
            }
        }

        Loader {
            id: tabView
            objectName: "tabView"
            Layout.fillWidth: true
            Layout.fillHeight: true

            function show() {
                if (tabs.currentIndex === 1)
                    setSource("qrc:/KorvaneTeam/Security/AuditTrailTab.qml",
                              { api: section.api, context: section.context, access: access, store: section.store });
                else if (tabs.currentIndex === 2 && section.dnsTabAllowed)
                    setSource(section.dnsEventsView, { api: section.api, store: section.store });
                else
                    setSource("qrc:/KorvaneTeam/Security/ActivityTab.qml", { api: section.api, store: section.store });
            }

            Component.onCompleted: show()
            Connections {
                target: tabs
                function onCurrentIndexChanged() { tabView.show(); }
            }
        }
    }
}
