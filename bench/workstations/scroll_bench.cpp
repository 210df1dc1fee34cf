// Frame times while the Virtual Machines table scrolls through a large estate from the demo server,
// against a plain ListView of the same number of one-line rows scrolled the same way in the same run
// (bench/workstations/scrollharness.h). Run it on a real display or under xvfb-run (Mesa).
//
//   scroll_bench [--workstations N] [--frames N]
#include "bench/workstations/scrollharness.h"

#include <QQmlEngineExtensionPlugin>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

int main(int argc, char **argv)
{
    using namespace korvane;
    return bench::runScrollBench(argc, argv,
                                 {"vm table", "scroll_bench", QStringLiteral("qrc:/KorvaneTeam/Workstations/VirtualMachinesSection.qml"),
                                  QStringLiteral("vmTable"), [](ApiClient *, WorkstationStore *store) {
                                      return QVariantMap{{"store", QVariant::fromValue(store)},
                                                         {"role", QStringLiteral("SuperAdministrator")}};
                                  }});
}
