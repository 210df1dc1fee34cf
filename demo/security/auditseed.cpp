/*
 * Fills an audit trail with made-up events for the demo. Each event's type, time and a random
 * "roll" come from a generator with a fixed seed, so the same inputs give the same trail every
 * run. The single roll per event drives the result, the chosen administrator, the chosen
 * workstation and the source address, so those choices are correlated. Helper rules decide per
 * type whether an event has an actor and whether it concerns a workstation. The events are sorted
 * by time before they are appended.
 */
#include "demo/security/auditseed.h"

#include "demo/audittrail.h"
#include "demo/organisation.h"
#include "demo/security/audittypes.h"
#include "demo/workstations.h"

#include <QRandomGenerator>

#include <algorithm>

namespace korvane::demo {

namespace {
// Some types have a fixed outcome. The roll only varies StreamRequested (Abandoned when roll % 5
// == 0, e.g. roll 10) and ConnectionLost (Failed when roll % 3 == 0). Everything else succeeds.
QString resultFor(const QString &type, quint32 roll)
{
    if (type == QStringLiteral("AdminLoginFailed") || type == QStringLiteral("DataDeletionJobFailed") ||
        type == QStringLiteral("StorageDeletionRetriesExhausted"))
        return QStringLiteral("Failed");
    if (type == QStringLiteral("StreamDenied"))
        return QStringLiteral("Denied");
    if (type == QStringLiteral("StreamRequested") && roll % 5 == 0)
        return QStringLiteral("Abandoned");
    if (type == QStringLiteral("ConnectionLost") && roll % 3 == 0)
        return QStringLiteral("Failed");
    return QStringLiteral("Success");
}

// Events the agents or the server itself cause carry no administrator.
bool hasActor(const QString &type)
{
    static const QStringList systemTypes = {
        QStringLiteral("AgentStarted"), QStringLiteral("AgentStopped"), QStringLiteral("AgentUpdated"),
        QStringLiteral("RecordingRetentionSwept"), QStringLiteral("ScreenshotRetentionSwept"),
        QStringLiteral("DataDeletionJobCompleted"), QStringLiteral("DataDeletionJobFailed"),
        QStringLiteral("StorageDeletionRetriesExhausted"), QStringLiteral("StorageOrphansReconciled"),
        QStringLiteral("SecurityViolationReported"), QStringLiteral("TailscaleAddressChanged"),
        QStringLiteral("SessionExpiredInactivity"), QStringLiteral("KorvaneDnsCatalogSeeded"),
        QStringLiteral("KorvaneDnsListSeeded"),
    };
    // The type strings must match auditEventTypes exactly; a misspelt name here would silently get
    // an actor.
    return !systemTypes.contains(type);
}

bool aboutWorkstation(const QString &type)
{
    // Mostly prefix tests, so any later type that starts with one of these prefixes is also tied
    // to a workstation.
    return type.startsWith(QStringLiteral("Stream")) || type.startsWith(QStringLiteral("FullScreen")) ||
           type.startsWith(QStringLiteral("Agent")) || type.startsWith(QStringLiteral("Recording")) ||
           type.startsWith(QStringLiteral("Screenshot")) || type.startsWith(QStringLiteral("Connection")) ||
           type.startsWith(QStringLiteral("SecurityViolation")) || type.startsWith(QStringLiteral("Tailscale")) ||
           type == QStringLiteral("DisplayChanged") || type == QStringLiteral("QualityChanged") ||
           type == QStringLiteral("KorvaneDnsPolicyAssigned") ||
           type == QStringLiteral("KorvaneDnsPolicyUnassigned");
}

// A few summaries carry the characters an export must quote, and text beyond ASCII.
QString summaryFor(const QString &type, const QString &machine, int index)
{
    // The summary depends on the event's position, not on chance, so it cycles every 7 events.
    // Positions 4 to 6 fall to the default and use the bare type. Case 3 begins with '=', which
    // exercises the CSV apostrophe rule.
    switch (index % 7) {
    case 0:
        // Events with no workstation read "… on the server".
        return QStringLiteral("%1 on %2").arg(type, machine.isEmpty() ? QStringLiteral("the server") : machine);
    case 1:
        return QStringLiteral("Changed \"capture interval\", retention, and alerts");
    case 2:
        return QStringLiteral("Note from Zoë Müller:\nreviewed and approved");
    case 3:
        return QStringLiteral("=HYPERLINK(\"https://example.invalid\")");
    default:
        return type;
    }
}
} // namespace

void seedAuditTrail(AuditTrail &trail, const Organisation &organisation, const Estate &estate,
                    const QDateTime &now, int count)
{
    const QStringList &types = auditEventTypes();
    const QList<Administrator> &administrators = organisation.administrators();
    // Fixed seed: for the same `now`, `count`, types, administrators and estate, the trail is
    // identical every run.
    QRandomGenerator random(20260101);
    const qint64 span = 30LL * 24 * 3600;
    QList<AuditEvent> events;
    events.reserve(count);
    for (int i = 0; i < count; ++i) {
        AuditEvent e;
        // The first types.size() events take each type once, in list order; later events pick
        // types at random.
        e.type = types.at(i < types.size() ? i : int(random.bounded(types.size())));
        // Times fall in (now − 30 days − 60 s, now − 60 s], so no seeded event is newer than a
        // minute before `now`.
        e.atUtc = now.addSecs(-qint64(random.bounded(quint64(span))) - 60);
        const quint32 roll = random.generate();
        e.result = resultFor(e.type, roll);
        if (hasActor(e.type) && !administrators.isEmpty()) {
            // roll % count picks the administrator, so an empty list is guarded above to avoid
            // dividing by zero.
            const Administrator &a = administrators.at(int(roll % administrators.size()));
            e.actorId = a.id;
            e.actorEmail = a.email;
            e.actorName = a.displayName;
        }
        QString machine;
        if (aboutWorkstation(e.type) && estate.size() > 0) {
            // Only the first twelve workstations of the estate are ever picked as subjects.
            const Workstation &w = estate.at(qsizetype(roll % quint32(std::min<qsizetype>(estate.size(), 12))));
            e.virtualMachineId = w.id;
            machine = w.name;
        }
        e.summary = summaryFor(e.type, machine, i);
        // Only events with an actor get a source address. Roll 1234 gives 1234 % 8 = 2 and 10 +
        // 1234 % 200 = 44, so the address is 100.64.2.44.
        if (!e.actorId.isEmpty())
            e.details.insert(QStringLiteral("sourceAddress"),
                             QStringLiteral("100.64.%1.%2").arg(roll % 8).arg(10 + roll % 200));
        events.append(std::move(e));
    }
    // The trail keeps the newest first: add the oldest first.
    std::sort(events.begin(), events.end(),
              [](const AuditEvent &a, const AuditEvent &b) { return a.atUtc < b.atUtc; });
    for (AuditEvent &e : events)
        trail.append(std::move(e));
}

} // namespace korvane::demo
