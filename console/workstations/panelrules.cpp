/*
 * Turns a workstation record and the panel's shown status into the texts, rows and flags the
 * workstation panel displays, as plain structs or QVariant maps and lists. The shown status
 * decides the presence line, the footer button, the agent authentication row and the metrics
 * placeholder. Rights built from the viewer's role and two grants decide which tabs may be
 * managed. Fact rows with an empty value show format::unknown().
 */
#include "console/workstations/panelrules.h"

#include "console/ui/formats.h"
#include "console/workstations/readings.h"

namespace korvane::workstations {

QString relativeTimeText(const std::optional<QString> &utc, const QDateTime &now)
{
    if (!utc)
        return format::unknown();
    const QDateTime then = format::parseServerTime(*utc);
    if (!then.isValid())
        return format::unknown();
    // A time in the future clamps to 0 s. Each unit is whole by integer division: 59 s gives "59 s
    // ago", 60 s gives "1 min ago", and 5400 s gives "1 h ago".
    const qint64 s = qMax<qint64>(0, then.msecsTo(now) / 1000);
    if (s < 60)
        return QStringLiteral("%1 s ago").arg(s);
    if (s < 3600)
        return QStringLiteral("%1 min ago").arg(s / 60);
    if (s < 86400)
        return QStringLiteral("%1 h ago").arg(s / 3600);
    return QStringLiteral("%1 d ago").arg(s / 86400);
}

PresenceLine presenceLineOf(WorkstationStatus shownStatus, const std::optional<PresenceInfo> &presence,
                            bool failed)
{
    PresenceLine line;
    // Any status other than Connected leaves the default line, which is hidden.
    if (shownStatus != WorkstationStatus::Connected)
        return line;
    if (!presence) {
        // With no presence yet and no failure, the line stays hidden; only a failed fetch shows
        // the unavailable text.
        if (failed) {
            line.visible = true;
            line.unavailable = true;
            line.text = QStringLiteral("Viewing state unavailable — could not reach the presence endpoint.");
        }
        return line;
    }
    line.visible = true;
    line.live = presence->liveMonitoringActive();
    line.text = line.live ? QStringLiteral("Live Monitoring Active") : QStringLiteral("Monitoring System Active");
    const int n = presence->activeViewerCount;
    // Zero viewers leave the viewers text empty. One viewer gives "1 viewer" and three give "3
    // viewers".
    if (n > 0)
        line.viewers = n == 1 ? QStringLiteral("1 viewer") : QStringLiteral("%1 viewers").arg(n);
    return line;
}

FooterButton footerButtonOf(WorkstationStatus shownStatus)
{
    switch (shownStatus) {
    case WorkstationStatus::Connected:
        return {QStringLiteral("Open Live Stream"), true};
    case WorkstationStatus::Connecting:
        return {QStringLiteral("Connecting…"), false};
    // Every status besides Connected and Connecting reads Offline, and only Connected enables the
    // button.
    default:
        return {QStringLiteral("Offline"), false};
    }
}

PanelRights panelRightsOf(const QString &role, bool manageGuard, bool deleteRecordings)
{
    PanelRights rights;
    // Roles compare exactly. A Super Administrator is also marked Administrator, so they pass
    // every administrator check.
    rights.superAdministrator = role == SuperAdministratorRole;
    rights.administrator = rights.superAdministrator || role == AdministratorRole;
    rights.manageGuard = manageGuard;
    rights.deleteRecordings = deleteRecordings;
    return rights;
}

const QList<PanelTab> &panelTabs()
{
    // Built once on first call and returned by reference, always in this order.
    static const QList<PanelTab> tabs = {
        {QStringLiteral("overview"), QStringLiteral("Overview")},
        {QStringLiteral("policy"), QStringLiteral("Policy")},
        {QStringLiteral("guard"), QStringLiteral("Guard")},
        {QStringLiteral("software"), QStringLiteral("Software")},
        {QStringLiteral("limits"), QStringLiteral("Time Limits")},
        {QStringLiteral("transfers"), QStringLiteral("Transfers")},
        {QStringLiteral("metrics"), QStringLiteral("Metrics")},
        {QStringLiteral("activity"), QStringLiteral("Activity")},
        {QStringLiteral("recordings"), QStringLiteral("Recordings")},
        {QStringLiteral("report"), QStringLiteral("Report")},
        {QStringLiteral("certificates"), QStringLiteral("Certificates")},
    };
    return tabs;
}

bool mayManageTab(const QString &tabId, const PanelRights &rights)
{
    if (tabId == QLatin1String("guard"))
        return rights.manageGuard;
    if (tabId == QLatin1String("recordings"))
        return rights.deleteRecordings;
    if (tabId == QLatin1String("policy") || tabId == QLatin1String("software") ||
        tabId == QLatin1String("limits") || tabId == QLatin1String("transfers"))
        return rights.administrator;
    // Overview, Metrics, Activity, Report, Certificates and any unknown id are never manageable.
    return false;
}

namespace {
QVariantMap row(const QString &label, const QString &value)
{
    // An empty value is shown as format::unknown() rather than left blank.
    return {{QStringLiteral("label"), label},
            {QStringLiteral("value"), value.isEmpty() ? format::unknown() : value}};
}
} // namespace

QVariantList machineFactRows(const WorkstationRecord &r, const QString &shownAddress,
                               const QString &lastHeartbeat)
{
    return {row(QStringLiteral("VM Name"), r.vm),
            row(QStringLiteral("VM ID"), r.vmId),
            row(QStringLiteral("Tailscale IP"), shownAddress),
            row(QStringLiteral("Operating System"), r.os),
            row(QStringLiteral("Agent Version"), r.agent),
            row(QStringLiteral("Department"), r.dept),
            row(QStringLiteral("Last Heartbeat"), lastHeartbeat),
            row(QStringLiteral("Last Seen"), r.lastSeen())};
}

QVariantList securityRows(const WorkstationRecord &, WorkstationStatus shownStatus, const SecurityRow &binding)
{
    const bool connected = shownStatus == WorkstationStatus::Connected;
    // The first three rows are fixed and always good. Only agent authentication follows the
    // connection, and the record itself is not read.
    return {SecurityRow{QStringLiteral("Connection Encryption"), QStringLiteral("TLS"), true}.toVariant(),
            SecurityRow{QStringLiteral("Private Network"), QStringLiteral("Tailscale VPN"), true}.toVariant(),
            SecurityRow{QStringLiteral("Stream Type"), QStringLiteral("View · audio/control on consent"), true}
                .toVariant(),
            SecurityRow{QStringLiteral("Agent Authentication"),
                        connected ? QStringLiteral("Verified") : QStringLiteral("Unavailable"), connected}
                .toVariant(),
            binding.toVariant()};
}

QVariantList metricCards(const WorkstationRecord &r)
{
    const auto card = [](const QString &title, const UtilisationReading &reading) {
        return QVariantMap{{QStringLiteral("title"), title},
                           {QStringLiteral("reading"), reading.toVariant()},
                           {QStringLiteral("showEnds"), reading.reported}};
    };
    // Each card reads its utilisation with its own pair of numbers and shows its ends only when
    // the reading was reported.
    return {card(QStringLiteral("CPU Usage"), readUtilisation(r.cpu, 80, 60)),
            card(QStringLiteral("RAM Usage"), readUtilisation(r.ram, 85, 70)),
            card(QStringLiteral("Network Usage"), readUtilisation(r.net, 80, 60))};
}

QString metricsUnavailableText(WorkstationStatus shownStatus)
{
    // Connecting gets its own text; every other status is treated as offline.
    return shownStatus == WorkstationStatus::Connecting ? QStringLiteral("VM is connecting…")
                                                        : QStringLiteral("VM is offline");
}

QVariantList streamQualityRows(const WorkstationRecord &r)
{
    // The first four rows pass an empty value, so they always show the unknown text. Only
    // connection quality comes from the record.
    return {row(QStringLiteral("Resolution"), QString()),
            row(QStringLiteral("Frame Rate"), QString()),
            row(QStringLiteral("Bitrate"), QString()),
            row(QStringLiteral("Latency"), QString()),
            row(QStringLiteral("Connection Quality"), r.netLabel)};
}

QString deleteMachineText(const QString &vm)
{
    // Inserts the VM name as given. The text states that monitoring data goes, the audit trail
    // stays, and any employee must be reassigned or removed first.
    return QStringLiteral("Permanently removes %1 and its monitoring data (sessions, recordings, activity, "
                          "policies). The audit trail is kept. This cannot be undone. Any employee must be "
                          "reassigned or removed first.")
        .arg(vm);
}

} // namespace korvane::workstations
