// Frame times while the Employees table scrolls through a large estate from the demo server, against a
// plain ListView of the same number of one-line rows scrolled the same way in the same run
// (bench/workstations/scrollharness.h). Run it on a real display or under xvfb-run (Mesa).
//
//   employees_scroll_bench [--workstations N] [--frames N]
#include "bench/workstations/scrollharness.h"
#include "console/access/capabilityset.h"

#include <QQmlEngineExtensionPlugin>

#include <memory>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_NetPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_AccessPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_EmployeesPlugin)

int main(int argc, char **argv)
{
    using namespace korvane;
    std::unique_ptr<CapabilitySet> capabilities;
    return bench::runScrollBench(argc, argv,
                                 {"employees table", "employees_scroll_bench",
                                  QStringLiteral("qrc:/KorvaneTeam/Employees/EmployeesSection.qml"),
                                  QStringLiteral("employeesTable"), [&capabilities](ApiClient *api, WorkstationStore *store) {
                                      capabilities = std::make_unique<CapabilitySet>(api);
                                      return QVariantMap{{"api", QVariant::fromValue(api)},
                                                         {"store", QVariant::fromValue(store)},
                                                         {"capabilities", QVariant::fromValue(capabilities.get())},
                                                         {"role", QStringLiteral("SuperAdministrator")}};
                                  }});
}
