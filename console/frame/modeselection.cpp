/*
 * Picks which root document the window loads from its address: modeFor reads the view query item
 * and the path, and rootFor maps the mode to a QML file in resources.
 */
#include "console/frame/modeselection.h"

#include <QUrlQuery>

namespace korvane {

ModeSelection::Mode ModeSelection::modeFor(const QUrl &address)
{
    const QString view = QUrlQuery(address).queryItemValue(QStringLiteral("view"), QUrl::FullyDecoded);
    if (view == QLatin1String("stream"))
        return Stream;

    QString path = address.path();
    // Trailing slashes are dropped, so "/app/employee/" counts as ending in "/employee";
    // "view=stream" was checked first and wins even on such a path.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.endsWith(QLatin1String("/employee")) || view == QLatin1String("employee"))
        return EmployeePortal;
    return Console;
}

QUrl ModeSelection::rootFor(Mode mode) const
{
    switch (mode) {
    case Stream:
        return QUrl(QStringLiteral("qrc:/KorvaneTeam/Live/StreamWindowRoot.qml"));
    case EmployeePortal:
        return QUrl(QStringLiteral("qrc:/KorvaneTeam/Portal/PortalRoot.qml"));
    case Console:
        break;
    }
    return QUrl(QStringLiteral("qrc:/KorvaneTeam/Frame/ConsoleRoot.qml"));
}

} // namespace korvane
