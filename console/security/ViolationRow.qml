pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui
import KorvaneTeam.Media

// One security violation: chips and marks, who, the details and snapshot, and its actions.
Rectangle {
    id: row

    required property string itemId
    required property string typeLabel
    required property string typeTone
    required property var marks
    required property string person
    required property bool cleared
    required property string clearedText
    required property bool locked
    required property bool canTimer
    required property string mainAction
    required property string detail
    required property string site
    required property string application
    required property string detection
    required property string screenshotRef

    signal clearRequested(string violationId, bool unfreeze)
    signal timerRequested(string violationId)
    signal snapshotRequested(string title, string source)

    objectName: "violation-" + itemId
    implicitHeight: content.implicitHeight + 24
    radius: 8
    color: Theme.surface
    border.color: Theme.border
    opacity: cleared ? 0.6 : 1

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 12
        spacing: 16

        ColumnLayout {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            spacing: 6

            Flow {
                Layout.fillWidth: true
                spacing: 6
                ToneChip {
                    objectName: "typeChip"
                    text: row.typeLabel
                    tone: row.typeTone
                }
                Repeater {
                    model: row.marks
                    delegate: ToneChip {
                        required property var modelData
                        objectName: "mark"
                        text: modelData.text
                        tone: modelData.tone
                        hint: modelData.hint
                    }
                }
                Label {
                    objectName: "person"
                    text: row.person
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.weight: Font.DemiBold
                    topPadding: 2
                }
            }
            Label {
                objectName: "detail"
                Layout.fillWidth: true
                text: row.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.text
            }
            Label {
                visible: row.site !== ""
                Layout.fillWidth: true
                text: row.site
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
            }
            Label {
                visible: row.application !== ""
                Layout.fillWidth: true
                text: row.application
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
            }
            Label {
                objectName: "detection"
                Layout.fillWidth: true
                text: row.detection
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.textMuted
                font.pixelSize: 12
            }
            Item {
                visible: row.screenshotRef !== ""
                implicitWidth: 176
                implicitHeight: 99
                Rectangle {
                    anchors.fill: parent
                    radius: 4
                    color: Theme.surfaceRaised
                    border.color: Theme.border
                }
                Image {
                    id: thumb
                    objectName: "snapshotThumb"
                    anchors.fill: parent
                    anchors.margins: 1
                    source: row.screenshotRef !== "" ? ScreenshotImages.source(row.screenshotRef) : ""
                    sourceSize.width: 352
                    fillMode: Image.PreserveAspectCrop
                    asynchronous: true
                }
                Label {
                    anchors.centerIn: parent
                    visible: thumb.status !== Image.Ready
                    text: thumb.status === Image.Error ? qsTr("Snapshot could not be loaded.") : qsTr(" Loading snapshot…")
                    color: Theme.textMuted
                    font.pixelSize: 11
                }
                MouseArea {
                    id: thumbArea
                    anchors.fill: parent
                    enabled: thumb.status === Image.Ready
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: row.snapshotRequested(qsTr("Tamper snapshot"), ScreenshotImages.source(row.screenshotRef))
                }
                ToolTip.visible: thumbArea.containsMouse
                ToolTip.text: qsTr("Click to enlarge the snapshot taken when the lock engaged")
                ToolTip.delay: 400
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignTop | Qt.AlignRight
            spacing: 6
            Label {
                objectName: "clearedText"
                visible: row.cleared
                text: row.clearedText
                textFormat: Text.PlainText
                color: Theme.textMuted
                font.weight: Font.DemiBold
                font.pixelSize: 12
            }
            Button {
                objectName: "timerButton"
                visible: row.canTimer
                text: qsTr("Put a timer")
                flat: true
                onClicked: row.timerRequested(row.itemId)
            }
            Button {
                objectName: "mainAction"
                visible: row.mainAction !== ""
                text: row.mainAction
                highlighted: row.locked
                onClicked: row.clearRequested(row.itemId, row.locked)
            }
        }
    }
}
