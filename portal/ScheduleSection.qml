import QtQuick
import QtQuick.Layouts
import KorvaneTeam.Portal

PortalSection {
    id: section

    GridLayout {
        Layout.fillWidth: true
        columns: section.width > 900 ? 2 : 1
        columnSpacing: 16
        rowSpacing: 16
        WorkCalendarCard {
            Layout.alignment: Qt.AlignTop
            session: section.session
        }
        BreakCard {
            Layout.alignment: Qt.AlignTop
            breakState: section.breakState
        }
    }
}
