import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtWebEngine
import KorvaneTeam.Core
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Auth

// The identity provider's page for single sign-on, over the console. When the provider sends the
// view back to the console's entry address, the window goes there (with its `sso` parameter).
Rectangle {
    id: browser

    required property WindowContext context
    required property ApiClient api
    required property url authorizeUrl

    signal cancelled()
    signal returned()

    color: Theme.background

    WebEngineProfile {
        id: profile
        offTheRecord: true
    }

    SsoBrowserBridge {
        profile: profile
        api: browser.api
        onReturned: (url) => {
            // Leave the view's own signal handler before the window's page load tears it down.
            const target = url.toString();
            const location = browser.context.location;
            Qt.callLater(() => location.navigate(target));
            browser.returned();
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            Layout.preferredHeight: 52
            color: Theme.surface
            border.color: Theme.border

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 16
                anchors.rightMargin: 16
                Label {
                    text: qsTr("Single sign-on")
                    font.weight: Font.DemiBold
                    color: Theme.text
                }
                Label {
                    Layout.fillWidth: true
                    text: view.url.toString().split("?")[0]
                    color: Theme.textMuted
                    elide: Text.ElideMiddle
                }
                Button {
                    text: qsTr("Cancel")
                    flat: true
                    onClicked: browser.cancelled()
                }
            }
        }

        WebEngineView {
            id: view
            Layout.fillWidth: true
            Layout.fillHeight: true
            profile: profile
            url: browser.authorizeUrl
        }
    }
}
