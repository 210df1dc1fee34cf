import QtQuick
import KorvaneTeam.Portal

PortalSection {
    id: section

    ActivityDetail { session: section.session }
    WorkCalendarCard { session: section.session }
}
