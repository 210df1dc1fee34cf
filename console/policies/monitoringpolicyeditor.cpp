/*
 * Edits one monitoring policy as two copies: the loaded record, and a working copy of its
 * switches. A load fetches the global or the effective per-workstation record and adopts it as
 * both base and working copy. setToggle and reset change only the working copy, and dirty compares
 * that copy with the base. A save PUTs the full working copy and adopts the server's answer as the
 * new base. It then reapplies any switch the user flipped while the request was in flight. Answers
 * that arrive after the editor is destroyed, or that isCurrent rejects for their generation, are
 * dropped.
 */
#include "console/policies/monitoringpolicyeditor.h"

#include "console/net/errorbody.h"
#include "console/ui/formats.h"

#include <QJsonDocument>

namespace korvane::policies {

MonitoringPolicyEditor::MonitoringPolicyEditor(QObject *parent) : RecordEditor(parent) {}

void MonitoringPolicyEditor::setWorkstationId(const QString &id)
{
    // Same id returns early, so scopeChanged is called only on a real change of scope.
    if (m_workstationId == id)
        return;
    m_workstationId = id;
    Q_EMIT workstationIdChanged();
    scopeChanged();
}

bool MonitoringPolicyEditor::dirty() const
{
    // False before any record is loaded, whatever the working copy holds.
    return m_base && togglesDiffer(m_working, m_base->toggles);
}

bool MonitoringPolicyEditor::ownPolicy() const
{
    // The effective record names its owner. When the owner matches this workstation, the
    // workstation has its own policy; otherwise the global one is showing. With an empty
    // workstation id this is always false.
    return m_base && !m_workstationId.isEmpty() && m_base->virtualMachineId == m_workstationId;
}

QString MonitoringPolicyEditor::recordNote() const
{
    if (!m_base)
        return {};
    // Version 0 is read as "no stored record yet", so only the defaults note is shown.
    if (m_base->version == 0)
        return QStringLiteral(" Not yet customised — showing built-in defaults.");
    QString note = QStringLiteral(" Version %1").arg(m_base->version);
    if (m_base->updatedUtc.isValid())
        note += QStringLiteral(" · updated ") + format::dateTime(m_base->updatedUtc);
    return note + QLatin1Char('.');
}

QVariantMap MonitoringPolicyEditor::toggles() const
{
    QVariantMap map;
    // QMap iterates in key order, not display order; groups() provides the display order.
    for (auto it = m_working.cbegin(); it != m_working.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

QVariantList MonitoringPolicyEditor::groups() const
{
    QVariantList list;
    for (const ToggleGroup &group : toggleGroups()) {
        QVariantList toggles;
        for (const ToggleInfo &t : group.toggles) {
            toggles.append(QVariantMap{{QStringLiteral("key"), t.key},
                                       {QStringLiteral("label"), t.label},
                                       {QStringLiteral("description"), t.description},
                                       {QStringLiteral("sensitive"), t.sensitive}});
        }
        list.append(QVariantMap{{QStringLiteral("title"), group.title}, {QStringLiteral("toggles"), toggles}});
    }
    return list;
}

void MonitoringPolicyEditor::clearRecord()
{
    m_base.reset();
    m_working.clear();
}

QCoro::Task<> MonitoringPolicyEditor::load(quint64 generation)
{
    // The editor may be destroyed while the request is awaited, and the QPointer goes null when
    // that happens.
    QPointer<MonitoringPolicyEditor> self(this);
    const bool global = m_workstationId.isEmpty();
    // The id is percent-encoded, so one containing '/' or spaces stays a single path segment.
    const QString path = global ? QStringLiteral("/api/monitoring-policies/global")
                                : QStringLiteral("/api/monitoring-policies/vm/%1/effective")
                                      .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId)));
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readMonitoringPolicy(response, global ? GlobalLoadFallback : VmLoadFallback);
    if (read.ok())
        adopt(*read.value);
    // A failed read leaves the previous base and working copy as they were. An empty message tells
    // finishLoad that the load succeeded.
    finishLoad(read.ok() ? QString() : read.error.message);
}

void MonitoringPolicyEditor::adopt(const MonitoringPolicy &policy)
{
    m_base = policy;
    m_working = policy.toggles;
}

void MonitoringPolicyEditor::setToggle(const QString &key, bool on)
{
    // Ignored before a load, for keys not in the table, and when the switch already has that
    // value, so edited() only runs on a real change.
    if (!m_base || !toggleKeys().contains(key) || m_working.value(key) == on)
        return;
    m_working.insert(key, on);
    edited();
}

void MonitoringPolicyEditor::reset()
{
    if (!m_base)
        return;
    m_working = m_base->toggles;
    // Discards every working edit by copying the base switches back.
    clearSaveMarks();
}

QCoro::Task<> MonitoringPolicyEditor::runSave(quint64 generation)
{
    QPointer<MonitoringPolicyEditor> self(this);
    const bool global = m_workstationId.isEmpty();
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    QJsonObject body = togglesJson(m_working);
    QString path = QStringLiteral("/api/monitoring-policies/global");
    if (!global) {
        // The own policy's revision, or 0 to create it; never the global policy's.
        body.insert(QStringLiteral("version"), ownPolicy() ? m_base->version : 0);
        path = QStringLiteral("/api/monitoring-policies/vm/%1")
                   .arg(QString::fromUtf8(QUrl::toPercentEncoding(m_workstationId)));
    }
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // Snapshot of what went out, compared after the answer to find flips made during the request.
    const Toggles sent = m_working;
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || !isCurrent(generation))
        co_return;
    const auto read = readMonitoringPolicy(response, global ? GlobalSaveFallback : VmSaveFallback);
    if (!read.ok()) {
        failSave(read.error.message);
        co_return;
    }
    // Switches flipped while the save ran stay edited on top of the new record.
    const Toggles edits = m_working;
    adopt(*read.value);
    // Suppose antiTamper was sent as true and the user turned it off while saving. The edit
    // differs from the sent value, so false is written over the server's answer. Keys left
    // untouched take the server's value.
    for (const QString &key : toggleKeys()) {
        if (edits.value(key) != sent.value(key))
            m_working.insert(key, edits.value(key));
    }
    // finishSave receives whether the working copy now equals the new base, which is false when
    // edits were reapplied.
    finishSave(!dirty());
    Q_EMIT savedPolicy();
}

} // namespace korvane::policies
