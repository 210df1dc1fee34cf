/*
 * Plays the estate's agents. A timer calls step, which first publishes overdue breaks and
 * refreshes heartbeats, then picks one workstation and one of three kinds of change by a weighted
 * roll. Each change function looks up the workstation by id, updates the record and only then
 * calls the publisher with the event name, its argument and the workstation. m_onBreak mirrors
 * which workstations have an open break: startBreak and endBreak maintain it, and reportOverstays
 * prunes ids whose break ended elsewhere. The caller supplies the random seed, so the sequence of
 * chosen workstations and changes repeats for the same seed and estate, while times come from the
 * system clock.
 */
#include "demo/simulation.h"

#include "demo/logging.h"

namespace korvane::demo {

namespace {
const QString Online = QStringLiteral("Online");
const QString Capturing = QStringLiteral("Capturing");
const QString Starting = QStringLiteral("Starting");
const QString PausedLocked = QStringLiteral("PausedLocked");
const QString CaptureFailed = QStringLiteral("CaptureFailed");
const QString Connecting = QStringLiteral("Connecting");

// Record times come from the real UTC clock, not an injectable one; a caller that needs a past
// break start passes it to startBreak.
QDateTime now()
{
    return QDateTime::currentDateTimeUtc();
}
} // namespace

// Picks up breaks already open in the estate so their overstays are reported from the first step.
// The timer is connected here but does not run until setInterval.
AgentSimulation::AgentSimulation(Estate &estate, quint32 seed, Publisher publish, QObject *parent)
    : QObject(parent), m_estate(estate), m_random(seed), m_publish(std::move(publish))
{
    connect(&m_timer, &QTimer::timeout, this, &AgentSimulation::step);
    for (qsizetype i = 0; i < estate.size(); ++i) {
        if (estate.at(i).openBreak())
            m_onBreak.append(estate.at(i).id);
    }
}

// Zero or a negative value stops the timer; a positive value restarts it from now, replacing any
// running interval.
void AgentSimulation::setInterval(int milliseconds)
{
    if (milliseconds <= 0) {
        m_timer.stop();
        return;
    }
    m_timer.start(milliseconds);
}

void AgentSimulation::step()
{
    // Runs before the empty check, so overstays are still reported and stale ids pruned when the
    // estate is empty.
    reportOverstays();
    if (m_estate.size() == 0)
        return;
    // Connected agents send heartbeats; the console learns of them at its next refresh, not by event.
    const QDateTime heartbeat = now();
    // Only status Online refreshes lastSeenUtc, and nothing is published for it.
    for (qsizetype i = 0; i < m_estate.size(); ++i) {
        if (m_estate.at(i).status == Online)
            m_estate.at(i).lastSeenUtc = heartbeat;
    }
    Workstation &w = m_estate.at(m_random.bounded(m_estate.size()));
    // Rolls 0-49 (half) change status, 50-84 (35%) toggle a break, and 85-99 (15%) toggle an
    // identity warning.
    const quint32 roll = m_random.bounded(100u);
    if (roll < 50)
        stepStatus(w);
    else if (roll < 85)
        stepBreak(w);
    else
        stepIdentity(w);
}

void AgentSimulation::stepStatus(Workstation &w)
{
    // The ordinary life of an agent: a connected one mostly keeps capturing, the rest come back.
    if (w.status != Online) {
        // Connecting or Reconnecting comes online with capture Starting. Any other status, such as
        // Offline, goes to Connecting first, so an offline agent needs two status steps to return.
        if (w.status == Connecting || w.status == QStringLiteral("Reconnecting"))
            changeStatus(w.id, Online, Starting);
        else
            changeStatus(w.id, Connecting, Starting);
        return;
    }
    // From Capturing: 40% pause locked, 25% reconnect, 15% capture failure with a detail text, 20%
    // offline. Reconnecting and Offline pass no capture state, so it is cleared.
    if (w.captureState == Capturing) {
        const quint32 roll = m_random.bounded(100u);
        if (roll < 40)
            changeStatus(w.id, Online, PausedLocked);
        else if (roll < 65)
            changeStatus(w.id, QStringLiteral("Reconnecting"));
        else if (roll < 80)
            changeStatus(w.id, Online, CaptureFailed,
                         QStringLiteral("The capture device was lost; the agent is retrying."));
        else
            changeStatus(w.id, QStringLiteral("Offline"));
        return;
    }
    // Online but not capturing: a failed capture restarts through Starting, and any other state,
    // such as Starting, PausedLocked or empty, moves to Capturing.
    changeStatus(w.id, Online, w.captureState == CaptureFailed ? Starting : Capturing);
}

void AgentSimulation::stepBreak(Workstation &w)
{
    // An open break always ends, whatever the status; a new break starts only on an online
    // workstation, planned for 3, 5, 10 or 15 minutes.
    if (w.openBreak()) {
        endBreak(w.id);
        return;
    }
    if (w.status != Online)
        return;
    static const int PlannedMinutes[] = {3, 5, 10, 15};
    startBreak(w.id, PlannedMinutes[m_random.bounded(4u)] * 60);
}

void AgentSimulation::stepIdentity(Workstation &w)
{
    // Toggles too: an existing warning is cleared, otherwise a new one is raised with one of three
    // verdicts chosen evenly.
    if (w.warning) {
        clearIdentityWarning(w.id);
        return;
    }
    static const char *const Verdicts[] = {"Mismatch", "NotReported", "NotRegistered"};
    const QString verdict = QString::fromLatin1(Verdicts[m_random.bounded(3u)]);
    // NotReported carries no address. The other verdicts get a random address whose second part is
    // 65-124, third 0-255 and last 1-254; one raised warning in four is marked refused.
    const QString addresses = verdict == QStringLiteral("NotReported") ? QString()
                                                                       : QStringLiteral("100.%1.%2.%3")
                                                                             .arg(65 + m_random.bounded(60u))
                                                                             .arg(m_random.bounded(256u))
                                                                             .arg(1 + m_random.bounded(254u));
    raiseIdentityWarning(w.id, verdict, addresses, m_random.bounded(4u) == 0);
}

bool AgentSimulation::changeStatus(const QString &id, const QString &status, const QString &captureState,
                                   const QString &captureDetail)
{
    Workstation *w = m_estate.find(id);
    if (!w)
        return false;
    w->status = status;
    w->captureState = captureState;
    w->captureDetail = captureDetail;
    if (status == Online) {
        // A connected agent has just been heard from and reports its load again.
        w->lastSeenUtc = now();
        w->cpuPercent = m_random.bounded(1000u) / 10.0;
        w->memoryPercent = 20 + m_random.bounded(700u) / 10.0;
    } else {
        w->cpuPercent.reset();
        w->memoryPercent.reset();
    }
    m_publish(QStringLiteral("VmStatusChanged"), w->statusEvent(), *w);
    return true;
}

// Refuses an unknown id, a workstation already on break or a negative plan; a zero plan is
// accepted. The break starts at startedUtc converted to UTC when given, else now, but the Started
// event measures elapsed time to now, so a past start reports its elapsed seconds at once.
bool AgentSimulation::startBreak(const QString &id, int plannedSeconds, const QDateTime &startedUtc)
{
    Workstation *w = m_estate.find(id);
    if (!w || w->openBreak() || plannedSeconds < 0)
        return false;
    const QDateTime at = now();
    w->breaks.append({startedUtc.isValid() ? startedUtc.toUTC() : at, QDateTime(), plannedSeconds, false});
    m_onBreak.append(id);
    publishBreak(QStringLiteral("Started"), *w, w->breaks.last(), at);
    return true;
}

// The end time is never earlier than the start, so a break started in the future ends with zero
// length rather than a negative one.
bool AgentSimulation::endBreak(const QString &id)
{
    Workstation *w = m_estate.find(id);
    if (!w || !w->openBreak())
        return false;
    const QDateTime at = now();
    BreakPeriod &period = w->breaks.last();
    period.endedUtc = qMax(at, period.startedUtc);
    m_onBreak.removeAll(id);
    publishBreak(QStringLiteral("Ended"), *w, period, period.endedUtc);
    return true;
}

// Iterates a copy because ids are removed from m_onBreak inside the loop. A break counts as
// overdue only when strictly more seconds than planned have passed, and overstayReported limits it
// to one report; a zero plan is reported on the first check at least one second after its start.
int AgentSimulation::reportOverstays()
{
    const QDateTime at = now();
    int reported = 0;
    const QList<QString> ids = m_onBreak;
    for (const QString &id : ids) {
        Workstation *w = m_estate.find(id);
        if (!w || !w->openBreak()) {
            m_onBreak.removeAll(id); // deleted, or ended elsewhere
            continue;
        }
        BreakPeriod &period = w->breaks.last();
        if (period.overstayReported || period.startedUtc.secsTo(at) <= period.plannedSeconds)
            continue;
        period.overstayReported = true;
        publishBreak(QStringLiteral("Overstay"), *w, period, at);
        ++reported;
    }
    return reported;
}

// elapsedSeconds is clamped at zero when the start lies after the given time.
void AgentSimulation::publishBreak(const QString &kind, const Workstation &w, const BreakPeriod &period,
                                   const QDateTime &at)
{
    m_publish(QStringLiteral("BreakChanged"),
              QJsonObject{
                  {QStringLiteral("kind"), kind},
                  {QStringLiteral("virtualMachineId"), w.id},
                  {QStringLiteral("who"), w.employeeName},
                  {QStringLiteral("startedUtc"), isoUtc(period.startedUtc)},
                  {QStringLiteral("plannedDurationSeconds"), period.plannedSeconds},
                  {QStringLiteral("elapsedSeconds"), qMax<qint64>(0, period.startedUtc.secsTo(at))},
              },
              w);
}

// Replaces any earlier warning outright and copies the reported addresses onto the workstation.
// Raising and clearing publish under the same event name.
bool AgentSimulation::raiseIdentityWarning(const QString &id, const QString &verdict,
                                           const QString &addresses, bool refused)
{
    Workstation *w = m_estate.find(id);
    if (!w)
        return false;
    w->warning = IdentityWarning{now(), verdict, addresses, refused, QDateTime()};
    w->reportedTailscaleAddresses = addresses;
    qCDebug(lcDemo) << "identity warning raised on" << id << verdict;
    m_publish(QStringLiteral("VmTailscaleMismatch"), w->identityWarningEvent(), *w);
    return true;
}

// Returns false when there is no warning. Otherwise restores the reported addresses to the
// registered one and stamps a fresh verification time.
bool AgentSimulation::clearIdentityWarning(const QString &id)
{
    Workstation *w = m_estate.find(id);
    if (!w || !w->warning)
        return false;
    // The agent reported its registered address again.
    w->warning.reset();
    w->reportedTailscaleAddresses = w->tailscaleAddress;
    w->tailscaleVerifiedUtc = now();
    m_publish(QStringLiteral("VmTailscaleMismatch"), w->identityWarningEvent(), *w);
    return true;
}

} // namespace korvane::demo
