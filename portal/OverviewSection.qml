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

        ProfileSummaryCard {
            Layout.alignment: Qt.AlignTop
            portal: section.portal
            onEditProfile: section.frame.go("profile", "name")
        }
        ProductivityCard {
            Layout.alignment: Qt.AlignTop
            session: section.session
            onSeeActivity: section.frame.go("activity", "")
        }
        BreakCard {
            Layout.alignment: Qt.AlignTop
            breakState: section.breakState
        }
        WorkCalendarCard {
            Layout.alignment: Qt.AlignTop
            session: section.session
            small: true
        }
    }
}
