pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Ui

// The brand and welcome artwork beside the sign-in panel. No behaviour.
Rectangle {
    id: brand

    gradient: Gradient {
        orientation: Gradient.Vertical
        GradientStop { position: 0.0; color: Theme.dark ? "#16264d" : "#2f6bed" }
        GradientStop { position: 1.0; color: Theme.dark ? "#0c1428" : "#1d3fa8" }
    }

    // Soft decorative circles.
    Repeater {
        model: [ { x: 0.72, y: 0.12, r: 220 }, { x: -0.1, y: 0.78, r: 300 }, { x: 0.55, y: 0.9, r: 120 } ]
        delegate: Rectangle {
            required property var modelData
            x: brand.width * modelData.x - modelData.r / 2
            y: brand.height * modelData.y - modelData.r / 2
            width: modelData.r
            height: modelData.r
            radius: width / 2
            color: Qt.rgba(1, 1, 1, 0.06)
        }
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.margins: 56
        spacing: 18

        RowLayout {
            spacing: 12
            Rectangle {
                width: 44
                height: 44
                radius: 12
                color: "white"
                Rectangle {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: -3
                    width: 26
                    height: 18
                    radius: 3
                    color: "transparent"
                    border.color: "#2f6bed"
                    border.width: 3
                }
                Rectangle {
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 8
                    width: 16
                    height: 3
                    radius: 1.5
                    color: "#2f6bed"
                }
            }
            Label {
                text: "KorvaneTeam"
                color: "white"
                font.pixelSize: 22
                font.weight: Font.DemiBold
            }
        }
        Label {
            Layout.fillWidth: true
            Layout.topMargin: 24
            text: qsTr("Every workstation, one calm view.")
            color: "white"
            font.pixelSize: 34
            font.weight: Font.Bold
            wrapMode: Text.Wrap
        }
        Label {
            Layout.fillWidth: true
            text: qsTr("Watch live screens, review recordings and violations, and keep policies in step across your organisation.")
            color: Qt.rgba(1, 1, 1, 0.78)
            font.pixelSize: 16
            wrapMode: Text.Wrap
            lineHeight: 1.25
        }
    }
}
