/*
 * Turns an estate digest into the short insight lines shown to administrators and serves them as a
 * list model. insightsOf applies fixed rules in a fixed order and caps the result at MaxInsights.
 * InsightsModel follows the store's shared EstateFacts and recomputes the list on each changed
 * signal. It patches rows in place, so views keep their delegates, and pill summarises the same
 * digest as a text and a tone.
 */
#include "console/analytics/insights.h"

#include "console/workstations/readings.h"
#include "console/workstations/workstationstore.h"

namespace korvane::analytics {

using workstations::WorkstationStatus;

namespace {
// Singular only for exactly one; zero reads "VMs".
QString vms(int n)
{
    return n == 1 ? QStringLiteral("VM") : QStringLiteral("VMs");
}

// The first two names, then ", …" when there are more than two.
QString firstTwo(const NamedGroup &group)
{
    // With names [a, b, c] and a count of 5 this gives "a, b, …"; with a count of 2 it gives "a,
    // b".
    QString text = group.names.mid(0, 2).join(QStringLiteral(", "));
    if (group.count > 2)
        text += QStringLiteral(", …");
    return text;
}
} // namespace

// Lines are appended in a fixed order: fleet, offline, error, stopped, update, reconnecting,
// connecting, two constant lines, then the all-clear. Truncation keeps the earliest, so later
// lines drop first when many apply.
QList<Insight> insightsOf(const EstateDigest &d)
{
    QList<Insight> list;
    const int connected = d.count(WorkstationStatus::Connected);
    if (d.total == 0) {
        list.append({QStringLiteral("No VMs are registered yet."), QStringLiteral("warning"), QStringLiteral("fleet")});
    } else {
        // For example, 1 connected of 3 gives "1 of 3 VMs is currently connected and available.";
        // the tone is warning when none are connected.
        list.append({QStringLiteral("%1 of %2 %3 %4 currently connected and available.")
                         .arg(connected)
                         .arg(d.total)
                         .arg(vms(d.total), connected == 1 ? QStringLiteral("is") : QStringLiteral("are")),
                     connected > 0 ? QStringLiteral("success") : QStringLiteral("warning"), QStringLiteral("fleet")});
    }
    if (d.offline.count > 0)
        list.append({QStringLiteral("%1 %2 offline (%3).").arg(d.offline.count).arg(vms(d.offline.count), firstTwo(d.offline)),
                     QStringLiteral("warning"), QStringLiteral("offline")});
    // Uses the status count, so an Error with a capture failure is counted here even though it is
    // outside vmError.
    if (const int n = d.count(WorkstationStatus::Error))
        list.append({n == 1 ? QStringLiteral("1 VM reporting an agent error and needs review.")
                            : QStringLiteral("%1 VMs reporting an agent error and need review.").arg(n),
                     QStringLiteral("danger"), QStringLiteral("error")});
    if (const int n = d.count(WorkstationStatus::AgentStopped))
        list.append({n == 1 ? QStringLiteral("1 VM has a stopped monitoring agent.")
                            : QStringLiteral("%1 VMs have a stopped monitoring agent.").arg(n),
                     QStringLiteral("danger"), QStringLiteral("stopped")});
    if (const int n = d.count(WorkstationStatus::UpdateRequired))
        list.append({n == 1 ? QStringLiteral("1 VM needs an agent update.")
                            : QStringLiteral("%1 VMs need an agent update.").arg(n),
                     QStringLiteral("warning"), QStringLiteral("update")});
    if (const int n = d.count(WorkstationStatus::Reconnecting))
        list.append({QStringLiteral("%1 %2 currently reconnecting.").arg(n).arg(vms(n)), QStringLiteral("warning"),
                     QStringLiteral("reconnecting")});
    if (d.connecting.count > 0)
        list.append({QStringLiteral("%1 %2 still connecting and not yet available (%3).")
                         .arg(d.connecting.count)
                         .arg(vms(d.connecting.count), firstTwo(d.connecting)),
                     QStringLiteral("warning"), QStringLiteral("connecting")});
    list.append({QStringLiteral("All active stream connections are authorized via short-lived, server-issued "
                                "tickets (fail-closed)."),
                 QStringLiteral("success"), QStringLiteral("tickets")});
    list.append({QStringLiteral("Two-way audio and remote control run only with owner policy AND the employee's "
                                "revocable consent; webcam, clipboard, and file transfer are absent."),
                 QStringLiteral("success"), QStringLiteral("consent")});
    // The all-clear needs at least one registered machine and no attention, offline, connecting or
    // reconnecting ones.
    if (d.total > 0 && d.attentionCount == 0 && d.offline.count == 0 && d.connecting.count == 0 &&
        d.count(WorkstationStatus::Reconnecting) == 0)
        list.append({QStringLiteral("No system alerts require administrator review."), QStringLiteral("success"),
                     QStringLiteral("clear")});
    if (list.size() > MaxInsights)
        list.resize(MaxInsights);
    return list;
}

InsightsModel::InsightsModel(QObject *parent) : QAbstractListModel(parent) {}

void InsightsModel::setStore(WorkstationStore *store)
{
    // Setting the same store again neither reconnects nor refreshes.
    if (m_store == store)
        return;
    // Drops the previous store's subscription first. With a null store, no connection is made and
    // refresh yields the empty-estate insights.
    disconnect(m_connection);
    m_store = store;
    // of() creates the shared facts on first use, so this model and other views of the store read
    // one digest.
    if (EstateFacts *facts = EstateFacts::of(store))
        m_connection = connect(facts, &EstateFacts::changed, this, &InsightsModel::refresh);
    Q_EMIT storeChanged();
    refresh();
}

QVariantMap InsightsModel::pill() const
{
    // Attention takes precedence over fleet health: any Error, AgentStopped or UpdateRequired
    // machine makes the pill danger.
    if (m_digest.attentionCount > 0) {
        const int n = m_digest.attentionCount;
        return {{QStringLiteral("text"), n == 1 ? QStringLiteral("1 VM needs review")
                                                : QStringLiteral("%1 VMs need review").arg(n)},
                {QStringLiteral("tone"), QStringLiteral("danger")}};
    }
    const workstations::FleetHealth health = workstations::fleetHealthOf(m_digest.byStatus);
    // With no workstations the text is fixed, but the tone still comes from fleetHealthOf.
    if (m_digest.total == 0)
        return {{QStringLiteral("text"), QStringLiteral("Nothing enrolled")}, {QStringLiteral("tone"), health.tone}};
    if (health.tone == QLatin1String("success"))
        return {{QStringLiteral("text"), QStringLiteral("All systems operational")},
                {QStringLiteral("tone"), QStringLiteral("success")}};
    return {{QStringLiteral("text"), health.label}, {QStringLiteral("tone"), health.tone}};
}

// Recomputes from the shared digest, or from an empty one without a store. Insights and digest are
// compared separately, so factsChanged fires only when the digest itself differs.
void InsightsModel::refresh()
{
    const EstateFacts *facts = EstateFacts::of(m_store);
    EstateDigest digest = facts ? facts->digest() : EstateDigest();
    QList<Insight> insights = insightsOf(digest);
    const bool factsDiffer = !(digest == m_digest);
    m_digest = std::move(digest);
    if (insights != m_insights) {
        // Rows keep their place when only texts change (a count went up), so views do not rebuild.
        const qsizetype common = std::min(insights.size(), m_insights.size());
        // Shrinking first means the in-place loop touches only rows that remain. Growth appends
        // afterwards, so going from 4 to 6 insights updates rows 0–3 and inserts rows 4–5.
        if (insights.size() < m_insights.size()) {
            beginRemoveRows({}, int(common), int(m_insights.size() - 1));
            m_insights.resize(common);
            endRemoveRows();
        }
        for (qsizetype i = 0; i < common; ++i) {
            if (m_insights[i] != insights[i]) {
                m_insights[i] = insights[i];
                Q_EMIT dataChanged(index(int(i)), index(int(i)));
            }
        }
        if (insights.size() > m_insights.size()) {
            beginInsertRows({}, int(m_insights.size()), int(insights.size() - 1));
            // Assigning the whole list sets the new tail; the common prefix already equals it
            // after the loop.
            m_insights = insights;
            endInsertRows();
        }
    }
    if (factsDiffer)
        Q_EMIT factsChanged();
}

int InsightsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_insights.size());
}

QVariant InsightsModel::data(const QModelIndex &index, int role) const
{
    // Invalid indexes and indexes with a valid parent get an empty variant.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Insight &insight = m_insights[index.row()];
    switch (role) {
    // The display role and TextRole return the same text.
    case Qt::DisplayRole:
    case TextRole:
        return insight.text;
    case ToneRole:
        return insight.tone;
    case IconRole:
        return insight.icon;
    default:
        return {};
    }
}

QHash<int, QByteArray> InsightsModel::roleNames() const
{
    return {{TextRole, "text"}, {ToneRole, "tone"}, {IconRole, "icon"}};
}

} // namespace korvane::analytics
