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
import KorvaneTeam.DnsFilter

// The KorvaneDNS section: title, tabs, the tab's section cards or the open section, and the notice line
// every view's actions report to.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property WindowContext context
    required property CapabilitySet capabilities

    readonly property var views: ({
        services: "DnsServicesView.qml",
        categories: "DnsCategoriesView.qml",
        denylist: "DnsListView.qml",
        allowlist: "DnsListView.qml",
        "google-workspace": "DnsGoogleView.qml",
        "file-transfer": "DnsFileTransferView.qml",
        github: "DnsGitHubView.qml",
        policies: "DnsPoliciesView.qml",
        activity: "DnsActivityView.qml",
        settings: "DnsSettingsView.qml"
    })

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.accent: Theme.accent

    DnsNavigation {
        id: navigation
        objectName: "navigation"
        capabilities: section.capabilities
        settings: section.context.settings
    }

    ActionRunner {
        id: runner
        api: section.api
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            objectName: "heading"
            text: qsTr("KorvaneDNS")
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: 22
            font.weight: Font.DemiBold
        }

        Label {
            objectName: "deniedMessage"
            visible: navigation.denied
            text: qsTr("You don’t have permission to use KorvaneDNS.")
            textFormat: Text.PlainText
            color: Theme.textMuted
        }

        TabBar {
            id: tabBar
            objectName: "tabBar"
            visible: !navigation.denied
            Layout.fillWidth: true
            currentIndex: navigation.tabIndex
            background: Rectangle { color: "transparent" }

            Repeater {
                model: navigation.tabs
                delegate: TabButton {
                    required property var modelData
                    objectName: "tab_" + modelData.id
                    text: modelData.label
                    width: implicitWidth
                    onClicked: navigation.chooseTab(modelData.id)
                }
            }
        }

        ActionNotice {
            objectName: "notice"
            Layout.fillWidth: true
            runner: runner
        }

        RowLayout {
            visible: !navigation.denied && navigation.section !== ""
            Button {
                objectName: "backButton"
                flat: true
                text: "‹ " + navigation.tabLabel
                Accessible.name: qsTr("Back to %1").arg(navigation.tabLabel)
                onClicked: navigation.back()
            }
        }

        // The tab's cards (Access, Data, Governance without an open section).
        GridLayout {
            objectName: "cards"
            visible: !navigation.denied && navigation.section === "" && navigation.tab !== "overview"
            Layout.fillWidth: true
            columns: Math.max(1, Math.floor(width / 280))
            columnSpacing: 12
            rowSpacing: 12

            Repeater {
                model: navigation.cards
                delegate: DnsCard {
                    required property var modelData
                    Layout.fillWidth: true
                    objectName: "card_" + modelData.id
                    title: modelData.label
                    blurb: modelData.blurb
                    onActivated: navigation.openSection(modelData.id)
                }
            }
        }
        Item {
            visible: tabBar.visible && navigation.section === "" && navigation.tab !== "overview"
            Layout.fillHeight: true
        }

        Loader {
            id: content
            objectName: "content"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: !navigation.denied && (navigation.section !== "" || navigation.tab === "overview")

            // What is shown, so that a change of capabilities that moves nothing reloads nothing.
            property string shownKey: ""

            function show() {
                const key = navigation.denied + "|" + navigation.tab + "|" + navigation.section;
                if (key === shownKey)
                    return;
                shownKey = key;
                runner.reset();
                const props = { api: section.api, store: section.store, capabilities: section.capabilities, runner: runner };
                if (navigation.denied) {
                    setSource("");
                } else if (navigation.section !== "") {
                    if (navigation.section === "denylist" || navigation.section === "allowlist")
                        props.kind = navigation.section === "denylist" ? "deny" : "allow";
                    setSource(section.views[navigation.section], props);
                } else if (navigation.tab === "overview") {
                    props.navigation = navigation;
                    setSource("DnsOverview.qml", props);
                } else {
                    setSource("");
                }
            }

            Component.onCompleted: show()

            Connections {
                target: navigation
                function onChanged() { content.show(); }
            }
        }
    }
}
