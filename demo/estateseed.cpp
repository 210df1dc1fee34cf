/*
 * Builds the demo estate. The first DefaultWorkstationCount workstations come from a hand-written
 * table covering the statuses and capture states; any further ones are generated from a seeded
 * random stream. seedEstate picks handMade or generated by index, and both start from base, which
 * derives the id, VM code and address from the index alone. The same seed, index and time always
 * give the same workstation, and the ids from seededWorkstationId do not depend on the seed at
 * all.
 */
#include "demo/estateseed.h"

#include "demo/demosettings.h"

#include <QRandomGenerator>
#include <QUuid>

namespace korvane::demo {

namespace {
const QString Headquarters = QStringLiteral("org-headquarters");
const QString Lisbon = QStringLiteral("org-lisbon");
const QString Win11Pro = QStringLiteral("Windows 11 Pro 23H2");
const QString Win11Enterprise = QStringLiteral("Windows 11 Enterprise 24H2");
const QString Win10Pro = QStringLiteral("Windows 10 Pro 22H2");
const QString Server2022 = QStringLiteral("Windows Server 2022 Datacenter");
const QString CurrentAgent = QStringLiteral("3.4.2");

// One hand-made row. The organization and os fields point at the shared strings above, and an
// empty capture string gives an empty captureState.
struct HandMade {
    const char *name;
    const char *employee;
    const char *department;
    const QString *organization;
    const QString *os;
    const char *agent;
    const char *status;
    const char *capture;
    int cpu; // -1: not reported
    int memory;
    int lastSeenSecondsAgo; // -1: never
    int displayCount;
};

// A small estate that shows every status, every capture state and the odd cases at once.
// clang-format off
const HandMade HandMadeEstate[] = {
    // name       employee          department    organisation   system            agent    status            capture         cpu mem seen        screens
    {"KT-ENG-01", "Aisha Rahman",   "Engineering", &Headquarters, &Win11Pro,        "3.4.2", "Online",         "Capturing",     34, 58, 4,         3},
    {"KT-ENG-02", "Jonas Becker",   "Engineering", &Headquarters, &Win11Enterprise, "3.4.2", "Online",         "Capturing",     71, 66, 2,         1},
    {"KT-DES-01", "Sofia Marquez",  "Design",      &Headquarters, &Win11Pro,        "3.4.2", "Online",         "PausedLocked",   3, 41, 6,         1},
    {"KT-QA-01",  "Wei Chen",       "QA",          &Headquarters, &Win10Pro,        "3.4.1", "Online",         "CaptureFailed", 12, 47, 3,         1},
    {"KT-OPS-01", "Lena Hartmann",  "Operations",  &Headquarters, &Win11Pro,        "3.4.2", "Online",         "Capturing",     22, 39, 5,         1},
    {"KT-OPS-02", "Marco Rossi",    "Operations",  &Headquarters, &Win10Pro,        "3.3.0", "Offline",        "",              -1, -1, 3 * 3600,  1},
    {"KT-MKT-01", "Hannah Schulz",  "Marketing",   &Headquarters, &Win11Pro,        "3.4.2", "Online",         "Capturing",     46, 73, 1,         1},
    {"KT-HR-01",  "Grace Okafor",   "HR",          &Headquarters, &Win11Enterprise, "3.4.2", "Connecting",     "Starting",      -1, -1, 20,        1},
    {"KT-SAL-01", "Daniel Novak",   "Sales",       &Headquarters, &Win11Pro,        "3.4.2", "Reconnecting",   "",              -1, -1, 40,        2},
    {"KT-LEG-01", "Ines Duarte",    "Legal",       &Headquarters, &Win10Pro,        "3.4.0", "AgentStopped",   "",              -1, -1, 2 * 86400, 1},
    {"KT-IT-01",  "Oliver Grant",   "IT",          &Headquarters, &Server2022,      "3.1.0", "UpdateRequired", "",               8, 35, 300,       1},
    {"KT-FIN-01", "Ravi Menon",     "Finance",     &Headquarters, &Win11Enterprise, "3.4.2", "Error",          "",              -1, -1, 600,       1},
    {"KT-LIS-01", "Beatriz Santos", "Sales",       &Lisbon,       &Win11Pro,        "3.4.2", "Online",         "Capturing",     28, 52, 2,         1},
};
// clang-format on
static_assert(std::size(HandMadeEstate) == DemoSettings::DefaultWorkstationCount);

const char *const FirstNames[] = {
    "Amelia", "Bruno", "Chloe",  "Dmitri", "Elif",  "Farah", "Gustav",  "Hana",   "Ivan",   "Julia",
    "Kofi",   "Lucia", "Mateo",  "Nadia",  "Omar",  "Paula", "Quentin", "Rosa",   "Samir",  "Tessa",
    "Umar",   "Vera",  "Willem", "Xenia",  "Yusuf", "Zara",  "Anders",  "Bianca", "Carlos", "Dalia"};
const char *const LastNames[] = {
    "Abbott", "Bergström", "Castillo",  "Dubois", "Eriksen",  "Fischer",  "Gallo",  "Horvat",    "Ibrahim",
    "Jensen", "Kowalski",  "Lindqvist", "Moreau", "Nakamura", "Oliveira", "Petrov", "Quinn",     "Rossi",
    "Silva",  "Tanaka",    "Ucar",      "Varga",  "Weber",    "Xu",       "Yilmaz", "Zimmermann"};
const char *const Departments[] = {"Engineering", "Design", "QA",    "Finance", "Operations",
                                   "Marketing",   "HR",     "Sales", "Legal",   "IT"};
const QString *const Systems[] = {&Win11Pro, &Win11Enterprise, &Win10Pro, &Server2022};

// Returns a uniformly chosen entry. bounded(N) yields 0 to N-1, so the index stays inside the
// array whatever its size.
template <typename T, size_t N> const T &pick(QRandomGenerator &random, const T (&list)[N])
{
    return list[random.bounded(quint32(N))];
}

QString tailscaleAddressOf(int index)
{
    return QStringLiteral("100.64.%1.%2").arg(index / 250).arg(index % 250 + 2);
}

// Sizes cycle through three resolutions, so three displays come out as 2560x1440, 1920x1080 and
// 1920x1200; a count of 0 gives no displays.
QList<Display> displaysOf(int count)
{
    static const int Sizes[][2] = {{2560, 1440}, {1920, 1080}, {1920, 1200}};
    QList<Display> list;
    for (int i = 0; i < count; ++i) {
        list.append({QStringLiteral("\\\\.\\DISPLAY%1").arg(i + 1), i,
                     i == 0 ? QStringLiteral("Primary display") : QStringLiteral("Display %1").arg(i + 1),
                     Sizes[i % 3][0], Sizes[i % 3][1]});
    }
    return list;
}

// The verified time is at least an hour old and staggered by index % 3600 seconds, so index 10 was
// verified 3610 seconds before now. The reported addresses start equal to the assigned one, so no
// mismatch appears unless a later step changes them.
Workstation base(int index, const QDateTime &now)
{
    Workstation w;
    w.id = seededWorkstationId(index);
    w.vmCode = QStringLiteral("VM-%1").arg(1001 + index);
    w.tailscaleAddress = tailscaleAddressOf(index);
    w.tailscaleVerifiedUtc = now.addSecs(-3600 - index % 3600);
    w.reportedTailscaleAddresses = w.tailscaleAddress;
    return w;
}

// Starts startedMinutesAgo before now and lasts minutes, with the plan stored in seconds. It is
// flagged only when strictly longer than planned: closedBreak(now, 90, 19, 15) ended 71 minutes
// ago and is flagged, while a 10-minute break against a 10-minute plan is not.
BreakPeriod closedBreak(const QDateTime &now, int startedMinutesAgo, int minutes, int plannedMinutes)
{
    const QDateTime start = now.addSecs(-startedMinutesAgo * 60);
    return {start, start.addSecs(minutes * 60), plannedMinutes * 60, minutes > plannedMinutes};
}

// index must be below the table's size, which seedEstate guarantees by calling this only for
// indices under DefaultWorkstationCount.
Workstation handMade(int index, const QDateTime &now)
{
    const HandMade &h = HandMadeEstate[index];
    Workstation w = base(index, now);
    w.name = QString::fromLatin1(h.name);
    w.employeeName = QString::fromUtf8(h.employee);
    w.department = QString::fromLatin1(h.department);
    w.organizationId = *h.organization;
    w.operatingSystem = *h.os;
    w.agentVersion = QString::fromLatin1(h.agent);
    w.status = QString::fromLatin1(h.status);
    w.captureState = QString::fromLatin1(h.capture);
    // A cpu of -1 leaves both usage figures unset; otherwise a cpu of 34 becomes 34.4 and the
    // memory figure gains 0.7.
    if (h.cpu >= 0) {
        w.cpuPercent = h.cpu + 0.4;
        w.memoryPercent = h.memory + 0.7;
    }
    if (h.lastSeenSecondsAgo >= 0)
        w.lastSeenUtc = now.addSecs(-h.lastSeenSecondsAgo);
    w.displays = displaysOf(h.displayCount);
    // The cases match table rows by position, and EstateRecords::seed also refers to positions 0,
    // 1, 3, 6, 7 and 9, so reordering rows moves these extras and those records to other
    // workstations.
    switch (index) {
    case 0:
        w.breaks.append(closedBreak(now, 150, 12, 15));
        break;
    case 1:
        // On a break that has run over, so the default estate shows an overstay.
        w.breaks.append({now.addSecs(-25 * 60), QDateTime(), 15 * 60, true});
        break;
    case 3:
        w.captureDetail = QStringLiteral(
            "Screen capture stopped after a display driver reset. The agent retries every 30 seconds.");
        break;
    case 4:
        // Gets an employee account link, one finished break and one open break six minutes into a
        // fifteen-minute plan, so not yet over.
        w.employeeAccountId = QStringLiteral("emp-1");
        w.breaks.append(closedBreak(now, 200, 10, 10));
        w.breaks.append({now.addSecs(-6 * 60), QDateTime(), 15 * 60, false});
        break;
    case 6:
        w.warning = IdentityWarning{now.addSecs(-25 * 60), QStringLiteral("Mismatch"),
                                    QStringLiteral("100.87.12.9, 198.51.100.44"), false, QDateTime()};
        // Matches the warning's address string, and EstateRecords::seed gives this same position a
        // mismatch violation.
        w.reportedTailscaleAddresses = QStringLiteral("100.87.12.9, 198.51.100.44");
        break;
    case 8:
        // An agent that reports no network address, so the default estate shows an unverified identity.
        w.warning = IdentityWarning{now.addSecs(-15 * 60), QStringLiteral("NotReported"), QString(), false,
                                    QDateTime()};
        w.reportedTailscaleAddresses.clear();
        break;
    case 12:
        w.breaks.append(closedBreak(now, 240, 30, 30));
        // This break ran 19 minutes against 15 planned, so it is flagged as overrun.
        w.breaks.append(closedBreak(now, 90, 19, 15));
        break;
    default:
        break;
    }
    return w;
}

Workstation generated(int index, quint32 seed, const QDateTime &now)
{
    // One generator per workstation, so that a workstation looks the same whatever the estate's size.
    QRandomGenerator random(seed * 2654435761u + quint32(index));
    // The order of the random calls is part of the output: adding, removing or reordering a draw
    // changes every generated workstation for a given seed. The branches below draw different
    // amounts, so later draws differ between online and offline workstations.
    Workstation w = base(index, now);
    const QString department = QString::fromLatin1(pick(random, Departments));
    w.department = department;
    w.employeeName = QString::fromUtf8(pick(random, FirstNames)) + QLatin1Char(' ') +
                     QString::fromUtf8(pick(random, LastNames));
    // Uses the department's first three letters in upper case and the one-based index padded to
    // five digits. Index 13 in Finance becomes KT-FIN-00014, and HR stays two letters, as in
    // KT-HR-00014.
    w.name =
        QStringLiteral("KT-%1-%2").arg(department.left(3).toUpper()).arg(index + 1, 5, 10, QLatin1Char('0'));
    const quint32 tenancy = random.bounded(100u);
    // A draw of 0–79 gives headquarters, 80–94 Lisbon and 95–99 no organisation.
    w.organizationId = tenancy < 80 ? Headquarters : tenancy < 95 ? Lisbon : QString();
    w.operatingSystem = *pick(random, Systems);
    w.agentVersion = random.bounded(10u) == 0 ? QStringLiteral("3.3.0") : CurrentAgent;

    const quint32 roll = random.bounded(100u);
    // Roughly 78% come out Online and 6% Offline, with 3–4% for each of the other statuses.
    const char *status = roll < 78   ? "Online"
                         : roll < 84 ? "Offline"
                         : roll < 87 ? "Connecting"
                         : roll < 90 ? "Reconnecting"
                         : roll < 94 ? "AgentStopped"
                         : roll < 97 ? "UpdateRequired"
                                     : "Error";
    w.status = QString::fromLatin1(status);
    const bool online = w.status == QStringLiteral("Online");
    // Online workstations were seen within the last 9 seconds; all others up to three days ago.
    w.lastSeenUtc = now.addSecs(-qint64(online ? random.bounded(10u) : random.bounded(86400u * 3)));
    // Only online workstations get a capture state and usage figures, with cpu from 0.0 to 99.9
    // and memory from 20.0 to 89.9. Connecting ones get Starting, and the rest keep captureState
    // untouched.
    if (online) {
        const quint32 capture = random.bounded(100u);
        w.captureState = capture < 90   ? QStringLiteral("Capturing")
                         : capture < 96 ? QStringLiteral("PausedLocked")
                         : capture < 98 ? QStringLiteral("Starting")
                                        : QStringLiteral("CaptureFailed");
        if (w.captureState == QStringLiteral("CaptureFailed"))
            w.captureDetail = QStringLiteral("The capture device was lost; the agent is retrying.");
        w.cpuPercent = random.bounded(1000u) / 10.0;
        w.memoryPercent = 20 + random.bounded(700u) / 10.0;
    } else if (w.status == QStringLiteral("Connecting")) {
        w.captureState = QStringLiteral("Starting");
    }
    const quint32 screens = random.bounded(100u);
    // 80% get one display, 18% two and 2% three.
    w.displays = displaysOf(screens < 80 ? 1 : screens < 98 ? 2 : 3);
    if (random.bounded(100u) == 0) {
        w.warning =
            IdentityWarning{now.addSecs(-qint64(random.bounded(7200u))), QStringLiteral("NotRegistered"),
                            QStringLiteral("100.99.%1.7").arg(index % 250), false, QDateTime()};
    }
    // Breaks are drawn only for online workstations. The finished one lasts 5–29 minutes against a
    // 15-minute plan, so it is flagged when longer than 15. The open one, in 5% of cases, is up to
    // 20 minutes old and never flagged.
    if (online && random.bounded(100u) < 30)
        w.breaks.append(closedBreak(now, 60 + int(random.bounded(300u)), 5 + int(random.bounded(25u)), 15));
    if (online && random.bounded(100u) < 5)
        w.breaks.append({now.addSecs(-qint64(random.bounded(1200u))), QDateTime(), 15 * 60, false});
    return w;
}
} // namespace

QString seededWorkstationId(int index)
{
    static const QUuid Namespace(QStringLiteral("{6f1c8f4e-2b7a-4d0e-9a51-3c2d7e9b1a40}"));
    // A name-based version 5 UUID over a fixed namespace and the decimal index, so one index maps
    // to the same id in every run.
    return QUuid::createUuidV5(Namespace, QString::number(index)).toString(QUuid::WithoutBraces);
}

std::vector<Workstation> seedEstate(int count, quint32 seed, const QDateTime &now)
{
    std::vector<Workstation> items;
    // A negative count reserves nothing and skips the loop, giving an empty estate.
    items.reserve(size_t(qMax(count, 0)));
    for (int i = 0; i < count; ++i)
        items.push_back(i < DemoSettings::DefaultWorkstationCount ? handMade(i, now)
                                                                  : generated(i, seed, now));
    return items;
}

} // namespace korvane::demo
