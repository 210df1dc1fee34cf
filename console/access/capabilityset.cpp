/*
 * Reads the signed-in administrator's capability names from the server once and shares them.
 * request() starts a single load coroutine, and capabilities() lets coroutine callers wait for its
 * settled signal. forgetCapabilities() raises a generation counter, so an answer still on its way
 * is discarded. The loading flag, the loaded flag and the generation together decide whether a
 * caller reuses the set, joins the running call or gets an empty set.
 */
#include "console/access/capabilityset.h"

#include "console/access/logging.h"
#include "console/net/apiclient.h"
#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QCoro/QCoroSignal>

#include <algorithm>

namespace korvane {

CapabilitySet::CapabilitySet(QObject *parent) : QObject(parent) {}

CapabilitySet::CapabilitySet(ApiClient *api, QObject *parent) : QObject(parent), m_api(api) {}

void CapabilitySet::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

QStringList CapabilitySet::names() const
{
    // QSet has no order, so the names are sorted to give QML a stable list.
    QStringList list(m_names.cbegin(), m_names.cend());
    std::sort(list.begin(), list.end());
    return list;
}

bool CapabilitySet::has(const QString &capability) const
{
    return m_loaded && m_names.contains(capability);
}

void CapabilitySet::request()
{
    if (m_loaded || m_loading || !m_api)
        return;
    setLoading(true);
    // The load is tagged with the current generation; a later forgetCapabilities raises it, which
    // makes this load's answer be dropped.
    load(m_generation);
}

void CapabilitySet::forgetCapabilities()
{
    // A call still running belongs to the forgotten generation: its answer is dropped.
    ++m_generation;
    // changed is emitted only when there was something to drop, so repeated forgets do not wake
    // bindings.
    const bool hadSomething = m_loaded || !m_names.isEmpty() || !m_errorText.isEmpty();
    m_loaded = false;
    m_names.clear();
    m_errorText.clear();
    setLoading(false);
    if (hadSomething)
        Q_EMIT changed();
}

QCoro::Task<QSet<QString>> CapabilitySet::capabilities()
{
    QPointer<CapabilitySet> self(this);
    // An explicit copy: the task's return_value moves from what it is given.
    if (m_loaded)
        co_return QSet<QString>(m_names);
    request();
    // request() does nothing without an api, so the caller gets an empty set at once instead of
    // waiting for a settled that never comes.
    if (!m_loading)
        co_return QSet<QString>();
    const quint64 generation = m_generation;
    // Each settled resumes the wait. The loop checks again because the object may be gone, the
    // load may have ended, or a forget may have started a new generation.
    while (self && m_loading && m_generation == generation)
        co_await qCoro(this, &CapabilitySet::settled);
    if (!self || !m_loaded || m_generation != generation)
        co_return QSet<QString>();
    co_return QSet<QString>(m_names);
}

QCoro::Task<> CapabilitySet::load(quint64 generation)
{
    QPointer<CapabilitySet> self(this);
    const ApiResponse response = co_await m_api->apiRequest(Path);
    // The object may have been destroyed during the await, or the set forgotten; in either case
    // nothing is stored or emitted.
    if (!self || m_generation != generation)
        co_return;
    // An unreadable answer is a failed read, never an empty set kept for the window's life: the next
    // asker tries again.
    const JsonRead<QJsonArray> read = readArray(response, Fallback, QStringLiteral("capabilities"));
    if (read.ok()) {
        m_names.clear();
        for (const QJsonValue &name : *read.value) {
            // Entries that are not strings are skipped instead of failing the whole read.
            if (name.isString())
                m_names.insert(name.toString());
        }
        m_loaded = true;
        m_errorText.clear();
    } else {
        m_errorText = read.error.message;
        qCDebug(lcAccess) << "capabilities not loaded, status" << response.status;
    }
    // Loading is cleared before changed and settled, so waiters that resume on settled already see
    // m_loading false.
    setLoading(false);
    Q_EMIT changed();
    Q_EMIT settled(generation);
}

void CapabilitySet::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvane
