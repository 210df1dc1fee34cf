// Frame times while the dashboard's workstation card grid scrolls through a large estate from the demo
// server, against the plain one-line ListView of scroll_bench, scrolled the same way (the same pixels per
// frame) in the same run (bench/workstations/scrollharness.h). Run it on a real display or under
// xvfb-run (Mesa).
//
//   card_scroll_bench [--workstations N] [--frames N]
#include "bench/workstations/scrollharness.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AnalyticsPlugin)

int main(int argc, char **argv)
{
    using namespace korvane;
    return bench::runScrollBench(argc, argv,
                                 {"card grid", "card_scroll_bench", QStringLiteral("qrc:/KorvaneTeam/Analytics/DashboardSection.qml"),
                                  QStringLiteral("cardGrid"), [](ApiClient *api, WorkstationStore *store) {
                                      return QVariantMap{{"api", QVariant::fromValue(api)},
                                                         {"store", QVariant::fromValue(store)}};
                                  }});
}
