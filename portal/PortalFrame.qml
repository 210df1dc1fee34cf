import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KorvaneTeam.Core
import KorvaneTeam.Ui
import KorvaneTeam.Portal

// The signed-in portal: side bar (a drawer on narrow windows), search, status bell, header and the
// current section.
Rectangle {
    id: root

    required property PortalViewModel portal
    required property EmployeeSession session
    required property WindowContext context
    readonly property bool narrow: width <= 860

    color: Theme.background

    BreakState {
        id: breakState
        session: root.session
    }

    PortalFrameModel {
        id: frameModel
        objectName: "frameModel"
        session: root.session
        breakState: breakState
        windowVisible: root.Window.visibility !== Window.Hidden && root.Window.visibility !== Window.Minimized
        onSectionEntered: (section, focus) => {
            content.contentY = 0;
            content.show();
            if (focus !== "") {
                focusTimer.field = focus;
                focusTimer.restart();
            }
        }
        Component.onCompleted: start()
    }

    // The asked-for field gets focus once the section has settled.
    Timer {
        id: focusTimer
        property string field: ""
        interval: 380
        onTriggered: frameModel.requestFocus(field)
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        PortalSidebar {
            Layout.fillHeight: true
            visible: !root.narrow
            portal: root.portal
            frame: frameModel
        }

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            // Top bar.
            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 12
                ToolButton {
                    objectName: "openNavigation"
                    visible: root.narrow
                    text: "☰"
                    Accessible.name: qsTr("Open navigation")
                    ToolTip.text: qsTr("Open navigation")
                    ToolTip.visible: hovered
                    onClicked: drawer.open()
                }
                PortalSearch {
                    objectName: "portalSearch"
                    Layout.fillWidth: true
                    Layout.maximumWidth: 460
                    frame: frameModel
                }
                PortalBell {
                    objectName: "statusBell"
                    frame: frameModel
                }
                Item { Layout.fillWidth: true }
                ColumnLayout {
                    visible: root.width > 1100
                    spacing: 0
                    Label {
                        text: qsTr("Keep going!")
                        color: Theme.text
                        font.weight: Font.DemiBold
                    }
                    Label {
                        text: qsTr("Great things happen with focused work.")
                        color: Theme.textMuted
                        font.pixelSize: 12
                    }
                }
            }

            Flickable {
                id: content
                objectName: "portalContent"
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: width
                contentHeight: column.implicitHeight + 48
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}

                function show() {
                    section.setSource(sectionUrl(frameModel.currentSection), {
                        portal: root.portal,
                        session: root.session,
                        frame: frameModel,
                        breakState: breakState,
                        context: root.context,
                        flick: content
                    });
                }
                function sectionUrl(id) {
                    const files = {
                        overview: "OverviewSection.qml",
                        activity: "ActivitySection.qml",
                        messages: "MessagesSection.qml",
                        schedule: "ScheduleSection.qml",
                        consent: "ConsentSection.qml",
                        profile: "ProfileSection.qml"
                    };
                    return "qrc:/KorvaneTeam/Portal/" + files[id];
                }

                ColumnLayout {
                    id: column
                    x: 24
                    y: 8
                    width: content.width - 48
                    spacing: 16

                    // Header.
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "portalHeading"
                                Layout.fillWidth: true
                                text: frameModel.currentSection === "overview"
                                      ? qsTr("Hi, %1").arg(root.portal.displayName.trim().split(/\s+/)[0])
                                      : frameModel.currentLabel
                                textFormat: Text.PlainText
                                color: Theme.text
                                font.pixelSize: 26
                                font.weight: Font.DemiBold
                                elide: Text.ElideRight
                            }
                            Label {
                                text: new Date().toLocaleDateString(Qt.locale(), "dddd, MMMM d")
                                color: Theme.textMuted
                            }
                        }
                        Label {
                            Layout.maximumWidth: 320
                            visible: root.width > 700
                            text: frameModel.currentSection === "consent"
                                  ? qsTr("Trust creates freedom to do great work together.")
                                  : qsTr("Small consistent steps build extraordinary results.")
                            color: Theme.textMuted
                            font.italic: true
                            wrapMode: Text.Wrap
                        }
                    }

                    Loader {
                        id: section
                        objectName: "portalSection"
                        Layout.fillWidth: true
                        Component.onCompleted: content.show()
                    }
                }
            }
        }
    }

    Drawer {
        id: drawer
        objectName: "navigationDrawer"
        width: 260
        height: root.height
        interactive: root.narrow
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        PortalSidebar {
            anchors.fill: parent
            portal: root.portal
            frame: frameModel
            onChosen: drawer.close()
        }
    }
}
