/*
 * Serialises workstations into the JSON shapes of the list record, the single record and the hub's
 * status and identity warning events, and keeps the estate's workstations in one vector with two
 * position indexes. reindex rebuilds the id-to-position hash and the organisation-to-positions
 * lists from the vector. add extends both indexes in place, while remove erases and rebuilds them
 * because every later position shifts. visibleTo returns a View over either the whole vector or
 * one organisation's position list, so a page is read by position without copying workstations.
 */
#include "demo/workstations.h"

#include "demo/estateseed.h"

#include <QJsonArray>

namespace korvane::demo {

namespace {
QJsonValue numberOrNull(const std::optional<double> &value)
{
    // An unset reading becomes JSON null instead of a missing key, so the key is present in every
    // record.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

void insertWarning(QJsonObject &object, const std::optional<IdentityWarning> &warning, bool nullWhenNone)
{
    // With nullWhenNone false (the list record) an absent warning adds no keys; with true (the
    // identity warning event) all five keys go out as null so a console can clear the warning it
    // shows.
    if (!warning) {
        // The list leaves the warning out; an event that clears a warning says so with nulls.
        if (nullWhenNone) {
            for (const char *key :
                 {"mismatchedTailscaleUtc", "mismatchedTailscaleVerdict", "mismatchedTailscaleAddresses",
                  "mismatchedTailscaleRefused", "mismatchedTailscaleDismissedUtc"})
                object.insert(QLatin1String(key), QJsonValue::Null);
        }
        return;
    }
    object.insert(QStringLiteral("mismatchedTailscaleUtc"), isoUtc(warning->raisedUtc));
    object.insert(QStringLiteral("mismatchedTailscaleVerdict"), warning->verdict);
    object.insert(QStringLiteral("mismatchedTailscaleAddresses"), warning->addresses);
    object.insert(QStringLiteral("mismatchedTailscaleRefused"), warning->refused);
    object.insert(QStringLiteral("mismatchedTailscaleDismissedUtc"), timeOrNull(warning->dismissedUtc));
}
} // namespace

QJsonObject Workstation::toJson(bool withSourceResolution) const
{
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), name},
        {QStringLiteral("vmCode"), vmCode},
        {QStringLiteral("employeeName"), employeeName},
        {QStringLiteral("department"), department},
        {QStringLiteral("organizationId"), textOrNull(organizationId)},
        {QStringLiteral("tailscaleAddress"), tailscaleAddress},
        {QStringLiteral("operatingSystem"), operatingSystem},
        {QStringLiteral("agentVersion"), agentVersion},
        {QStringLiteral("status"), status},
        {QStringLiteral("captureState"), textOrNull(captureState)},
        {QStringLiteral("captureDetail"), textOrNull(captureDetail)},
        {QStringLiteral("cpuPercent"), numberOrNull(cpuPercent)},
        {QStringLiteral("memoryPercent"), numberOrNull(memoryPercent)},
        {QStringLiteral("lastSeenUtc"), timeOrNull(lastSeenUtc)},
        {QStringLiteral("enrollmentState"), enrollmentState},
        {QStringLiteral("tailscaleVerifiedUtc"), timeOrNull(tailscaleVerifiedUtc)},
        {QStringLiteral("reportedTailscaleAddresses"), textOrNull(reportedTailscaleAddresses)},
    };
    QJsonArray list;
    // Displays keep their stored order; the first one is also the one sourceResolution reports.
    for (const Display &d : displays) {
        list.append(QJsonObject{{QStringLiteral("id"), d.id},
                                {QStringLiteral("displayIndex"), d.displayIndex},
                                {QStringLiteral("friendlyName"), d.friendlyName},
                                {QStringLiteral("width"), d.width},
                                {QStringLiteral("height"), d.height}});
    }
    o.insert(QStringLiteral("displays"), list);
    insertWarning(o, warning, false);
    if (withSourceResolution) {
        // What the agent captures is its primary screen; nothing is known before it first reports one.
        o.insert(QStringLiteral("sourceResolution"),
                 displays.isEmpty()
                     ? QJsonValue(QJsonValue::Null)
                     : QJsonValue(
                           QStringLiteral("%1x%2").arg(displays.first().width).arg(displays.first().height)));
    }
    return o;
}

QJsonObject Workstation::statusEvent() const
{
    // Only the fields a status change touches, so a console merges this into the record it already
    // holds.
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("status"), status},
        {QStringLiteral("lastSeenUtc"), timeOrNull(lastSeenUtc)},
        {QStringLiteral("captureState"), textOrNull(captureState)},
        {QStringLiteral("captureDetail"), textOrNull(captureDetail)},
    };
}

QJsonObject Workstation::identityWarningEvent() const
{
    QJsonObject o{{QStringLiteral("id"), id}};
    insertWarning(o, warning, true);
    return o;
}

const BreakPeriod *Workstation::openBreak() const
{
    // Only the last break is checked, by the rule that at most the last one is open; an invalid
    // endedUtc means still open. The pointer is into breaks and holds only while that list is
    // unchanged.
    if (!breaks.isEmpty() && !breaks.last().endedUtc.isValid())
        return &breaks.last();
    return nullptr;
}

Estate::Estate(int count, quint32 seed, const QDateTime &now)
{
    m_items = seedEstate(count, seed, now);
    // The indexes are built from the seeded items before any find or visibleTo can use them.
    reindex();
}

void Estate::reindex()
{
    // Both indexes are cleared first so no position of an erased workstation survives the rebuild.
    m_byId.clear();
    m_byOrganization.clear();
    m_byId.reserve(qsizetype(m_items.size()));
    for (size_t i = 0; i < m_items.size(); ++i) {
        m_byId.insert(m_items[i].id, qsizetype(i));
        // operator[] creates an organisation's list on first use, and positions are appended in
        // ascending order so a View keeps server order; an empty organisationId groups the
        // unassigned workstations under the empty key.
        m_byOrganization[m_items[i].organizationId].append(qsizetype(i));
    }
}

bool Estate::isVisibleTo(const Administrator &administrator, const Workstation &workstation)
{
    // The single-record form of the same rule visibleTo applies to a whole page.
    return administrator.isSuperAdministrator() || workstation.organizationId == administrator.organizationId;
}

Estate::View Estate::visibleTo(const Administrator &administrator) const
{
    if (administrator.isSuperAdministrator())
        return View(this, nullptr);
    const auto it = m_byOrganization.constFind(administrator.organizationId);
    // A null list makes the View cover every workstation, so an organisation with no workstations
    // gets m_none instead, giving a View of size 0.
    return View(this, it == m_byOrganization.constEnd() ? &m_none : &it.value());
}

Workstation *Estate::find(const QString &id)
{
    const auto it = m_byId.constFind(id);
    // The pointer is into the vector, so an add or remove can invalidate it.
    return it == m_byId.constEnd() ? nullptr : &m_items[size_t(it.value())];
}

bool Estate::remove(const QString &id)
{
    const auto it = m_byId.constFind(id);
    if (it == m_byId.constEnd())
        return false;
    // Erasing shifts every later workstation down by one, leaving their stored positions wrong
    // until reindex runs.
    m_items.erase(m_items.begin() + it.value());
    // Deleting is rare; rebuilding the indexes keeps paging simple.
    reindex();
    return true;
}

Workstation &Estate::add(Workstation workstation)
{
    // Appending leaves every existing position valid, so the indexes are extended rather than
    // rebuilt; in a 500-workstation estate the new one gets position 500.
    const qsizetype position = qsizetype(m_items.size());
    m_items.push_back(std::move(workstation));
    Workstation &added = m_items.back();
    m_byId.insert(added.id, position);
    m_byOrganization[added.organizationId].append(position);
    return added;
}

} // namespace korvane::demo
