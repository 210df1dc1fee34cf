pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Net
import KorvaneTeam.Ui
import KorvaneTeam.Policies

// "Software Releases": the published agent builds and, for Super Administrators, the publish form.
// Publishing sends the release's description only; the installer stays at its download address.
Card {
    id: card

    required property ApiClient api
    property bool superAdministrator: false
    property bool formOpen: false

    title: qsTr("Software Releases")
    subtitle: qsTr("Spec 13/18 · Staged update channels")

    ReleaseListModel {
        id: releases
        objectName: "releaseList"
        api: card.api
        Component.onCompleted: reload()
    }

    ReleasePublisher {
        id: publisher
        api: card.api
        onPublished: {
            for (const field of [version, hash, signature, downloadUrl, minimumVersion, sizeBytes])
                field.clear();
            card.formOpen = false;
            releases.reload();
        }
    }

    RowLayout {
        Layout.fillWidth: true
        Item { Layout.fillWidth: true }
        Button {
            objectName: "publishReleaseButton"
            visible: card.superAdministrator
            text: qsTr("Publish Release")
            onClicked: card.formOpen = !card.formOpen
        }
    }

    GridLayout {
        objectName: "releaseForm"
        visible: card.formOpen && card.superAdministrator
        Layout.fillWidth: true
        columns: 2
        columnSpacing: 12
        rowSpacing: 4

        Label { text: qsTr("VERSION"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        Label { text: qsTr("CHANNEL"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        TextField { id: version; objectName: "releaseVersion"; Layout.fillWidth: true; placeholderText: "1.0.0" }
        ComboBox { id: channel; objectName: "releaseChannel"; Layout.fillWidth: true; model: ["Development", "Pilot", "Production"] }

        Label {
            Layout.columnSpan: 2
            text: qsTr("HASH (SHA-256 of installer — 64 hex chars, no prefix)")
            textFormat: Text.PlainText
            color: Theme.textMuted
            font.pixelSize: 12
        }
        TextField { id: hash; objectName: "releaseHash"; Layout.columnSpan: 2; Layout.fillWidth: true; font.family: "monospace" }

        Label { Layout.columnSpan: 2; text: qsTr("SIGNATURE"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        TextField { id: signature; objectName: "releaseSignature"; Layout.columnSpan: 2; Layout.fillWidth: true; placeholderText: qsTr("Code-signing signature") }

        Label { Layout.columnSpan: 2; text: qsTr("DOWNLOAD URL"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        TextField { id: downloadUrl; objectName: "releaseUrl"; Layout.columnSpan: 2; Layout.fillWidth: true; placeholderText: publisher.downloadPlaceholder }

        Label { text: qsTr("MINIMUM SUPPORTED VERSION (optional)"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        Label { text: qsTr("SIZE (BYTES, optional)"); textFormat: Text.PlainText; color: Theme.textMuted; font.pixelSize: 12 }
        TextField { id: minimumVersion; objectName: "releaseMinimum"; Layout.fillWidth: true; placeholderText: "0.9.0" }
        TextField { id: sizeBytes; objectName: "releaseSize"; Layout.fillWidth: true; placeholderText: "52428800" }

        Label {
            id: formError
            objectName: "releaseFormError"
            visible: text !== ""
            Layout.columnSpan: 2
            Layout.fillWidth: true
            textFormat: Text.PlainText
            color: Theme.danger
            wrapMode: Text.Wrap
        }
        ActionNotice {
            Layout.columnSpan: 2
            Layout.fillWidth: true
            runner: publisher.runner
        }
        Button {
            objectName: "publishButton"
            Layout.columnSpan: 2
            Layout.alignment: Qt.AlignRight
            text: publisher.runner.busy ? qsTr("Publishing…") : qsTr("Publish")
            highlighted: true
            enabled: !publisher.runner.busy
            onClicked: {
                const form = {
                    version: version.text, channel: channel.currentText, hash: hash.text, signature: signature.text,
                    downloadUrl: downloadUrl.text, minimumSupportedVersion: minimumVersion.text, sizeBytes: sizeBytes.text
                };
                formError.text = publisher.problem(form);
                if (formError.text === "")
                    publisher.publish(form);
            }
        }
    }

    Label {
        visible: releases.loading && !releases.loaded
        text: qsTr("Loading…")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }
    Label {
        objectName: "releasesError"
        visible: releases.errorText !== ""
        Layout.fillWidth: true
        text: releases.errorText
        textFormat: Text.PlainText
        color: Theme.danger
        wrapMode: Text.Wrap
    }
    Label {
        visible: releases.loaded && releases.count === 0
        text: qsTr("No releases published yet.")
        textFormat: Text.PlainText
        color: Theme.textMuted
    }
    Repeater {
        model: releases
        delegate: RowLayout {
            id: release
            required property string versionText
            required property string publishedText
            required property string channel
            Layout.fillWidth: true
            spacing: 12
            Label {
                text: release.versionText
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: Font.DemiBold
            }
            Label {
                Layout.fillWidth: true
                text: release.publishedText
                textFormat: Text.PlainText
                color: Theme.textMuted
                elide: Text.ElideRight
            }
            Label {
                id: channelTag
                readonly property color tone: release.channel === "Production" ? Theme.success
                                            : release.channel === "Pilot" ? Theme.warning : Theme.info
                text: release.channel
                textFormat: Text.PlainText
                color: tone
                font.pixelSize: 11
                font.weight: Font.DemiBold
                leftPadding: 8
                rightPadding: 8
                topPadding: 2
                bottomPadding: 2
                background: Rectangle {
                    radius: 10
                    color: Qt.alpha(channelTag.tone, 0.12)
                }
            }
        }
    }
}
