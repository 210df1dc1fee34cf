import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Access
import KorvaneTeam.Workstations
import KorvaneTeam.Policies
import KorvaneTeam.Retention

// The Settings section: operational settings, storage and retention, agent releases and privacy.
Item {
    id: section

    required property ApiClient api
    required property WorkstationStore store
    required property SectionAccess access
    required property CapabilitySet capabilities
    property string searchText: ""

    Component.onCompleted: capabilities.request()

    ScrollView {
        id: scroll
        anchors.fill: parent
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            width: scroll.availableWidth - 48
            x: 24
            spacing: 20

            Item { Layout.preferredHeight: 4 }
            Label {
                text: qsTr("Settings")
                textFormat: Text.PlainText
                color: Theme.text
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }

            OperationalSettingsCard {
                objectName: "operationalSettings"
                Layout.fillWidth: true
                api: section.api
                store: section.store
                superAdministrator: section.access.superAdministrator
            }

            Card {
                objectName: "retentionCard"
                Layout.fillWidth: true
                title: qsTr("Storage & Retention")
                subtitle: qsTr("Automatic deletion of screen recordings and screenshots, set independently. Removes the record and the stored file.")
                RetentionPanel {
                    Layout.fillWidth: true
                    api: section.api
                    canManage: section.capabilities.loaded && section.capabilities.has("ManageDataRetention")
                }
            }

            SoftwareReleasesCard {
                objectName: "releasesCard"
                Layout.fillWidth: true
                api: section.api
                superAdministrator: section.access.superAdministrator
            }

            PrivacyControls {
                objectName: "privacy"
                Layout.fillWidth: true
                api: section.api
            }

            Item { Layout.preferredHeight: 16 }
        }
    }
}
