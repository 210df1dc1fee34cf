/*
 * Serves the software and file-transfer endpoints: installed-app inventories, a daily change
 * report, pending and decided install requests, and held file transfers with approval and denial.
 * Read routes go through visible, which signs the caller in and answers 404 for workstations they
 * may not see; decisions go through manager, which also requires one of two managing roles. An
 * install request stays in the shared records while pending and moves to m_decidedInstalls, with
 * its status in m_installStatus, once decided; transfers stay in the shared list and change status
 * in place. Inventories are generated lazily per workstation and cached, and holdFile, holdInstall
 * and an optional timer add new pending items drawing on one shared id counter.
 */
#include "demo/software/softwarearea.h"

#include "demo/apiguard.h"
#include "demo/audittrail.h"
#include "demo/demosettings.h"
#include "demo/logging.h"
#include "demo/media/mediastore.h"
#include "demo/workstations.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

namespace korvane::demo {

namespace {

// Each generated app name pairs one vendor with one product: 12 vendors by 25 products gives 300
// combinations.
const char *const Vendors[] = {"Contoso",  "Fabrikam", "Northwind", "Tailspin", "Litware",  "Adatum",
                               "Proseware", "Wingtip", "Woodgrove", "Lucerne",  "Margie's", "Alpine"};
const char *const Products[] = {"Mail",         "Notes",      "PDF Reader",  "Zip Utility", "Runtime",
                                "Studio",       "Player",     "Sync Client", "VPN Client",  "Updater",
                                "Image Editor", "Terminal",   "Designer",    "Analyzer",    "Toolkit",
                                "Browser",      "Chat",       "Calendar",    "Driver Pack", "Screen Capture",
                                "Office",       "Translator", "Backup",      "Monitor",     "Launcher"};

// Only these two roles may decide installs and transfers; manager refuses any other role.
bool isManaging(const Administrator &administrator)
{
    return administrator.role == QStringLiteral("SuperAdministrator") ||
           administrator.role == QStringLiteral("Administrator");
}

// Drops a trailing .exe or .msi in any case, turns hyphens into spaces, removes every
// case-sensitive Setup and squeezes whitespace. "Foo-Setup-2.exe" becomes "Foo 2"; when nothing is
// left, as for "Setup.exe", the original process name is returned.
QString appNameOf(const QString &processName)
{
    QString name = processName;
    name.remove(QRegularExpression(QStringLiteral("\\.(exe|msi)$"), QRegularExpression::CaseInsensitiveOption));
    name.replace(QLatin1Char('-'), QLatin1Char(' '));
    name.replace(QStringLiteral("Setup"), QString());
    name = name.simplified();
    return name.isEmpty() ? processName : name;
}

// Hex-encoded SHA-256 of the text's UTF-8 bytes, 64 lowercase characters.
QString sha256Of(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

} // namespace

QJsonObject InstalledApp::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("publisher"), textOrNull(publisher)},
        {QStringLiteral("version"), textOrNull(version)},
        {QStringLiteral("removedUtc"), timeOrNull(removedUtc)},
        {QStringLiteral("fromBaseline"), fromBaseline},
        {QStringLiteral("firstSeenUtc"), isoUtc(firstSeenUtc)},
    };
}

// Records are seeded during construction, so seedRecords reads the system clock, since setClock
// can only be called afterwards. With a positive simulation interval, a repeating timer holds
// something new every twenty intervals but never more often than every 30 seconds: 500 ms gives 30
// s and 2000 ms gives 40 s.
SoftwareArea::SoftwareArea(DemoContext &context)
    : m_context(context), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    seedRecords();
    if (context.settings.simulateIntervalMs > 0) {
        // Employees keep trying: a new held file or install somewhere every so often.
        m_holds = std::make_unique<QTimer>();
        m_holds->setInterval(std::max(30000, context.settings.simulateIntervalMs * 20));
        // The timer is owned by this object through m_holds, so it is destroyed with the area and
        // stops firing.
        QObject::connect(m_holds.get(), &QTimer::timeout, [this] { holdSomethingNew(); });
        m_holds->start();
    }
}

SoftwareArea::~SoftwareArea() = default;

void SoftwareArea::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
}

// Id of the nth screenshot of a workstation, clamped to the last one when fewer exist, or an empty
// string when there are none.
QString SoftwareArea::snapshotOf(const QString &vmId, int nth)
{
    const QList<MediaItem *> shots = m_context.media.ofWorkstation(MediaItem::Kind::Screenshot, vmId);
    return shots.isEmpty() ? QString() : shots.at(std::min<qsizetype>(nth, shots.size() - 1))->id;
}

void SoftwareArea::seedRecords()
{
    EstateRecords &records = m_context.records;
    const QDateTime at = now();
    // The shared records' first install gets the snapshot its agent took.
    for (InstallRequest &r : records.installs) {
        if (r.id == QStringLiteral("inst-2001"))
            r.screenshotRef = snapshotOf(r.virtualMachineId, 0);
    }
    // Adds one extra pending install, 40 minutes old, on the first workstation; an empty estate
    // gets none.
    if (m_context.estate.size() > 0) {
        const Workstation &w = m_context.estate.at(0);
        InstallRequest r{QStringLiteral("inst-2003"), w.id, QStringLiteral("PortableGit-2.45.exe"),
                         QStringLiteral("The Git Project"), QStringLiteral("D:\\Tools\\PortableGit-2.45.exe"),
                         QString(), QStringLiteral("arahman"), at.addSecs(-40 * 60), QString()};
        records.installs.append(r);
    }
    // Held files in every status on the first hand-made workstations.
    struct Seed {
        int machine;
        const char *id;
        const char *file;
        const char *site;
        qint64 size;
        const char *type;
        const char *status;
        int minutesAgo;
        bool snapshot;
    };
    // Six held files on position 0 cover each status, with Pending twice. Ages run from 5 to 2000
    // minutes and sizes from 1023 bytes to 5 GiB, and one file has no site.
    const Seed seeds[] = {
        {0, "xfer-3002", "design-assets.zip", "wetransfer.example.org", 734003200, "zip", "Pending", 5, true},
        {0, "xfer-3003", "invoices-2026.7z", nullptr, 1536, "7z", "Pending", 30, false},
        {0, "xfer-3004", "logs.tar.gz", "support.example.org", 5368709120, "gzip", "Approved", 120, false},
        {0, "xfer-3005", "personal-photos.rar", "drive.example.org", 48234496, "rar", "Denied", 300, true},
        {0, "xfer-3006", "old-export.zip", "files.example.org", 1023, "zip", "Expired", 2000, false},
        {0, "xfer-3007", "report-final.zip", "portal.example.org", 2097152, "zip", "Used", 1500, false},
    };
    for (const Seed &s : seeds) {
        // Seeds whose machine position lies beyond the estate are skipped.
        if (s.machine >= m_context.estate.size())
            continue;
        const Workstation &w = m_context.estate.at(s.machine);
        FileTransferRequest t;
        t.id = QString::fromLatin1(s.id);
        t.virtualMachineId = w.id;
        t.fileName = QString::fromLatin1(s.file);
        t.site = s.site ? QString::fromLatin1(s.site) : QString();
        t.sizeBytes = s.size;
        t.detectedType = QString::fromLatin1(s.type);
        t.employeeName = w.employeeName;
        t.windowsUser = QStringLiteral("arahman");
        t.createdUtc = at.addSecs(-s.minutesAgo * 60);
        // The hash covers only the file name, so seeded files with equal names would share a hash.
        t.sha256 = sha256Of(t.fileName);
        t.status = QString::fromLatin1(s.status);
        // Snapshotted files use the second screenshot, or the only one when a single one exists.
        if (s.snapshot)
            t.screenshotRef = snapshotOf(w.id, 1);
        records.transfers.append(t);
    }
}

// Each {} becomes an entry of the argument list; value(0) yields an empty id if none was captured.
void SoftwareArea::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/vms/{}/install-requests"),
                  [this](const HttpRequest &r, const QStringList &a) { return installRequests(r, a.value(0)); });
    router.answer("GET", QStringLiteral("/api/vms/{}/software"),
                  [this](const HttpRequest &r, const QStringList &a) { return software(r, a.value(0)); });
    router.answer("GET", QStringLiteral("/api/vms/{}/software/daily"),
                  [this](const HttpRequest &r, const QStringList &a) { return daily(r, a.value(0)); });
    router.answer("POST", QStringLiteral("/api/install-requests/{}/approve"),
                  [this](const HttpRequest &r, const QStringList &a) { return decideInstall(r, a.value(0), true); });
    router.answer("POST", QStringLiteral("/api/install-requests/{}/deny"),
                  [this](const HttpRequest &r, const QStringList &a) { return decideInstall(r, a.value(0), false); });
    router.answer("GET", QStringLiteral("/api/vms/{}/file-transfer-requests"),
                  [this](const HttpRequest &r, const QStringList &a) { return transfers(r, a.value(0)); });
    router.answer("POST", QStringLiteral("/api/file-transfer-requests/{}/approve"),
                  [this](const HttpRequest &r, const QStringList &a) { return decideTransfer(r, a.value(0), true); });
    router.answer("POST", QStringLiteral("/api/file-transfer-requests/{}/deny"),
                  [this](const HttpRequest &r, const QStringList &a) { return decideTransfer(r, a.value(0), false); });
}

// On failure, refusal is left to signedInAdministrator when no one is signed in, or set to 404 for
// an unknown workstation or one hidden from the caller, so hidden and missing look alike. The
// optional administrator out-parameter is filled once sign-in succeeds, even when the workstation
// is then refused.
Workstation *SoftwareArea::visible(const HttpRequest &request, const QString &vmId, HttpResponse *refusal,
                                   Administrator **administrator)
{
    Administrator *who = signedInAdministrator(m_context.auth, request, refusal);
    if (!who)
        return nullptr;
    if (administrator)
        *administrator = who;
    Workstation *workstation = m_context.estate.find(vmId);
    if (!workstation || !Estate::isVisibleTo(*who, *workstation)) {
        *refusal = HttpResponse::message(404, QStringLiteral("Virtual machine not found."));
        return nullptr;
    }
    return workstation;
}

// Returns null with refusal filled either by sign-in or with a 403 for a non-managing role. It
// checks no workstation, so callers check visibility themselves.
Administrator *SoftwareArea::manager(const HttpRequest &request, HttpResponse *refusal)
{
    Administrator *who = signedInAdministrator(m_context.auth, request, refusal);
    if (who && !isManaging(*who)) {
        *refusal = forbidden(QStringLiteral("Only a Super Administrator or an Administrator can decide this."));
        return nullptr;
    }
    return who;
}

// Generated on first request and cached in m_apps, so later changes such as approved installs
// persist for the life of this object.
QList<InstalledApp> &SoftwareArea::appsOf(const QString &vmId)
{
    auto it = m_apps.find(vmId);
    if (it != m_apps.end())
        return *it;
    // The same inventory for a workstation every time: the generator is seeded from its id.
    QRandomGenerator random(qHash(vmId, 7u));
    const QDateTime at = now();
    // Between 80 and 200 apps.
    const int count = 80 + int(random.bounded(121u));
    QList<InstalledApp> apps;
    QSet<QString> names;
    const QDateTime baselineStart = at.addDays(-120);
    while (apps.size() < count) {
        const QString vendor = QString::fromUtf8(Vendors[random.bounded(quint32(std::size(Vendors)))]);
        QString name = vendor + QLatin1Char(' ') +
                       QString::fromLatin1(Products[random.bounded(quint32(std::size(Products)))]);
        // A repeated vendor-product pair gets the 1-based position appended to stay distinct:
        // drawing an existing pair as the 31st app names it with " 31".
        if (names.contains(name))
            name += QStringLiteral(" %1").arg(apps.size() + 1);
        names.insert(name);
        InstalledApp app;
        // Ids use the first eight characters of the workstation id and the 1-based position.
        app.id = QStringLiteral("app-%1-%2").arg(vmId.left(8)).arg(apps.size() + 1);
        app.name = name;
        // About one app in ten has no publisher and one in eight no version. Versions run major
        // 1-24, minor 0-9, patch 0-999.
        app.publisher = random.bounded(10u) == 0 ? QString() : vendor + QStringLiteral(" Ltd.");
        app.version = random.bounded(8u) == 0
                          ? QString()
                          : QStringLiteral("%1.%2.%3").arg(random.bounded(1u, 25u)).arg(random.bounded(10u)).arg(
                                random.bounded(1000u));
        // Every generated app is first seen 120 days ago; fromBaseline is not set here, and only
        // the first five are marked as changes below.
        app.firstSeenUtc = baselineStart;
        apps.append(app);
    }
    // A few changes: installed today, installed within the last day and a half, one just older than
    // that, and some removed (today and earlier).
    const int hoursAgo[] = {2, 5, 20, 35, 40};
    for (int i = 0; i < int(std::size(hoursAgo)); ++i) {
        InstalledApp &app = apps[i];
        app.fromBaseline = false;
        app.firstSeenUtc = at.addSecs(-qint64(hoursAgo[i]) * 3600);
    }
    apps[5].removedUtc = at.addSecs(-3600);
    apps[6].removedUtc = at.addDays(-3);
    apps[7].removedUtc = at.addSecs(-600);
    // insert returns an iterator to the stored list, so the caller gets the cached copy and later
    // appends reach it.
    return *m_apps.insert(vmId, apps);
}

const QList<InstalledApp> &SoftwareArea::inventory(const QString &vmId)
{
    return appsOf(vmId);
}

// Lists pending installs from the shared records first, then decided ones with their recorded
// status. An empty status query returns both; otherwise only exact matches, such as Approved, are
// returned.
HttpResponse SoftwareArea::installRequests(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    const QString status = request.query.queryItemValue(QStringLiteral("status"));
    QJsonArray list;
    auto add = [&](const InstallRequest &r, const QString &rStatus) {
        if (r.virtualMachineId != vmId || (!status.isEmpty() && status != rStatus))
            return;
        QJsonObject json = r.toJson();
        json.insert(QStringLiteral("status"), rStatus);
        list.append(json);
    };
    for (const InstallRequest &r : std::as_const(m_context.records.installs))
        add(r, QStringLiteral("Pending"));
    for (const InstallRequest &r : std::as_const(m_decidedInstalls))
        add(r, m_installStatus.value(r.id));
    return HttpResponse::json(200, list);
}

HttpResponse SoftwareArea::software(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    QJsonArray list;
    for (const InstalledApp &app : appsOf(vmId))
        list.append(app.toJson());
    return HttpResponse::json(200, list);
}

HttpResponse SoftwareArea::daily(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    const QDate today = now().date();
    QJsonArray installed, removed;
    for (const InstalledApp &app : appsOf(vmId)) {
        if (!app.fromBaseline && app.firstSeenUtc.date() == today)
            installed.append(QJsonObject{{QStringLiteral("name"), app.name},
                                         {QStringLiteral("publisher"), textOrNull(app.publisher)},
                                         {QStringLiteral("version"), textOrNull(app.version)}});
        if (app.removedUtc.isValid() && app.removedUtc.date() == today)
            removed.append(QJsonObject{{QStringLiteral("name"), app.name},
                                       {QStringLiteral("publisher"), textOrNull(app.publisher)}});
    }
    return HttpResponse::json(200, QJsonObject{{QStringLiteral("date"), today.toString(Qt::ISODate)},
                                               {QStringLiteral("installed"), installed},
                                               {QStringLiteral("removed"), removed}});
}

// The role is checked before the request id, so a non-managing caller gets 403 even for unknown
// ids, and an id already decided gets 409 before any visibility check. An unknown request, or one
// on a missing or hidden workstation, answers 404.
HttpResponse SoftwareArea::decideInstall(const HttpRequest &request, const QString &requestId, bool approve)
{
    HttpResponse refusal;
    Administrator *who = manager(request, &refusal);
    if (!who)
        return refusal;
    if (m_installStatus.contains(requestId))
        return HttpResponse::message(409, QStringLiteral("This install has already been decided."));
    QList<InstallRequest> &pending = m_context.records.installs;
    const auto it = std::find_if(pending.begin(), pending.end(),
                                 [&](const InstallRequest &r) { return r.id == requestId; });
    const Workstation *workstation = it == pending.end() ? nullptr : m_context.estate.find(it->virtualMachineId);
    if (!workstation || !Estate::isVisibleTo(*who, *workstation))
        return HttpResponse::message(404, QStringLiteral("Install request not found."));
    // Copied before the erase, since the iterator and its element are gone afterwards.
    const InstallRequest decided = *it;
    pending.erase(it);
    m_decidedInstalls.append(decided);
    m_installStatus.insert(requestId, approve ? QStringLiteral("Approved") : QStringLiteral("Denied"));
    // The approved app gets a fixed version 1.0.0 and is first seen now, so it appears in today's
    // daily report.
    if (approve) {
        // The agent lets the installer run: the app joins the inventory and today's report.
        InstalledApp app;
        // m_nextId is shared with held files and installs, so each hold or approval takes the next
        // number.
        app.id = QStringLiteral("app-installed-%1").arg(++m_nextId);
        app.name = appNameOf(decided.processName);
        app.publisher = decided.publisher;
        app.version = QStringLiteral("1.0.0");
        app.firstSeenUtc = now();
        app.fromBaseline = false;
        appsOf(decided.virtualMachineId).append(app);
    }
    AuditEvent event;
    event.type = QStringLiteral("ConfigurationChanged");
    event.actorId = who->id;
    event.actorEmail = who->email;
    event.actorName = who->displayName;
    event.virtualMachineId = decided.virtualMachineId;
    event.summary = (approve ? QStringLiteral("Install approved: ") : QStringLiteral("Install denied: ")) +
                    decided.processName;
    m_context.audit.append(event);
    qCInfo(lcDemo) << "install request" << requestId << (approve ? "approved" : "denied") << "by" << who->id;
    return HttpResponse::empty(204);
}

HttpResponse SoftwareArea::transfers(const HttpRequest &request, const QString &vmId)
{
    HttpResponse refusal;
    if (!visible(request, vmId, &refusal))
        return refusal;
    QJsonArray list;
    // Newest first, as the agent reports them.
    const QList<FileTransferRequest> &all = m_context.records.transfers;
    // Walks backwards so the most recently appended comes first; the order follows appends, not
    // createdUtc.
    for (qsizetype i = all.size() - 1; i >= 0; --i) {
        if (all.at(i).virtualMachineId == vmId)
            list.append(all.at(i).toJson());
    }
    return HttpResponse::json(200, list);
}

// Only a Pending file can be decided; any other status gives 409. A file on a missing or hidden
// workstation breaks out to the same 404 as an unknown id. The answer is the updated record.
HttpResponse SoftwareArea::decideTransfer(const HttpRequest &request, const QString &requestId, bool approve)
{
    HttpResponse refusal;
    Administrator *who = manager(request, &refusal);
    if (!who)
        return refusal;
    for (FileTransferRequest &t : m_context.records.transfers) {
        if (t.id != requestId)
            continue;
        const Workstation *workstation = m_context.estate.find(t.virtualMachineId);
        if (!workstation || !Estate::isVisibleTo(*who, *workstation))
            break;
        if (t.status != QStringLiteral("Pending"))
            return HttpResponse::message(409, QStringLiteral("This file has already been decided."));
        t.status = approve ? QStringLiteral("Approved") : QStringLiteral("Denied");
        AuditEvent event;
        event.type = QStringLiteral("ConfigurationChanged");
        event.actorId = who->id;
        event.actorEmail = who->email;
        event.actorName = who->displayName;
        event.virtualMachineId = t.virtualMachineId;
        event.summary = (approve ? QStringLiteral("File approved: ") : QStringLiteral("File denied: ")) + t.fileName;
        m_context.audit.append(event);
        qCInfo(lcDemo) << "held file" << requestId << t.status << "by" << who->id;
        return HttpResponse::json(200, t.toJson());
    }
    return HttpResponse::message(404, QStringLiteral("File transfer request not found."));
}

// Returns an empty id for an unknown workstation. The detected type is the text after the last
// dot, or the whole name when there is none; the hash covers name and id, so two holds of one name
// differ.
QString SoftwareArea::holdFile(const QString &vmId, const QString &fileName, qint64 sizeBytes, const QString &site)
{
    const Workstation *w = m_context.estate.find(vmId);
    if (!w)
        return {};
    FileTransferRequest t;
    t.id = QStringLiteral("xfer-%1").arg(++m_nextId);
    t.virtualMachineId = vmId;
    t.fileName = fileName;
    t.site = site;
    t.sizeBytes = sizeBytes;
    t.detectedType = fileName.section(QLatin1Char('.'), -1);
    t.employeeName = w->employeeName;
    t.createdUtc = now();
    t.sha256 = sha256Of(fileName + t.id);
    t.screenshotRef = snapshotOf(vmId, 0);
    m_context.records.transfers.append(t);
    return t.id;
}

// Adds a pending install for an existing workstation; publisher and path stay empty. Returns an
// empty id for an unknown workstation.
QString SoftwareArea::holdInstall(const QString &vmId, const QString &processName)
{
    const Workstation *w = m_context.estate.find(vmId);
    if (!w)
        return {};
    InstallRequest r;
    r.id = QStringLiteral("inst-%1").arg(++m_nextId);
    r.virtualMachineId = vmId;
    r.processName = processName;
    r.employeeName = w->employeeName;
    r.createdUtc = now();
    r.screenshotRef = snapshotOf(vmId, 0);
    m_context.records.installs.append(r);
    return r.id;
}

// Only an Approved transfer can become Used; any other status or an unknown id returns false, and
// the first matching id wins.
bool SoftwareArea::markUsed(const QString &transferId)
{
    for (FileTransferRequest &t : m_context.records.transfers) {
        if (t.id == transferId && t.status == QStringLiteral("Approved")) {
            t.status = QStringLiteral("Used");
            return true;
        }
    }
    return false;
}

// The same rule as markUsed: only an Approved transfer moves, here to Expired.
bool SoftwareArea::expire(const QString &transferId)
{
    for (FileTransferRequest &t : m_context.records.transfers) {
        if (t.id == transferId && t.status == QStringLiteral("Approved")) {
            t.status = QStringLiteral("Expired");
            return true;
        }
    }
    return false;
}

// Pending while still in the shared records, otherwise the decided status, or an empty string for
// an id never seen.
QString SoftwareArea::installStatus(const QString &requestId) const
{
    for (const InstallRequest &r : m_context.records.installs) {
        if (r.id == requestId)
            return QStringLiteral("Pending");
    }
    return m_installStatus.value(requestId);
}

// A pointer into the shared list, valid only until that list is changed.
const FileTransferRequest *SoftwareArea::transfer(const QString &id) const
{
    for (const FileTransferRequest &t : m_context.records.transfers) {
        if (t.id == id)
            return &t;
    }
    return nullptr;
}

// Picks one of the first thirteen workstations from the global generator and, with even odds,
// holds a zip of 1 KiB to about 879 MiB or an installer. Names use m_nextId + 1, the id the hold
// is about to take.
void SoftwareArea::holdSomethingNew()
{
    const qsizetype size = std::min<qsizetype>(m_context.estate.size(), 13);
    if (size == 0)
        return;
    QRandomGenerator *random = QRandomGenerator::global();
    const QString vmId = m_context.estate.at(qsizetype(random->bounded(quint32(size)))).id;
    if (random->bounded(2u) == 0)
        holdFile(vmId, QStringLiteral("export-%1.zip").arg(m_nextId + 1), 1024 * (1 + random->bounded(900000u)),
                 QStringLiteral("upload.example.org"));
    else
        holdInstall(vmId, QStringLiteral("Installer-%1.exe").arg(m_nextId + 1));
}

} // namespace korvane::demo
