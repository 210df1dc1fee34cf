/*
 * Works out which console sections the signed-in administrator may open. The role comes from the
 * api client's current token and is read again whenever the token changes. The per-tab entries are
 * fetched by a load coroutine tagged with a generation, so older answers, and answers arriving
 * after clear(), are dropped. Every change to the role or the entries recomputes the allowed list
 * and emits accessChanged.
 */
#include "console/access/sectionaccess.h"

#include "console/access/logging.h"
#include "console/net/apiclient.h"
#include "console/net/jsonreader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QVariantMap>

namespace korvane {

SectionAccess::SectionAccess(QObject *parent) : QObject(parent) {}

void SectionAccess::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    // The old client's token connection is cut first, so a replaced client no longer triggers
    // readRole.
    disconnect(m_tokenConnection);
    m_api = api;
    if (m_api)
        m_tokenConnection = connect(m_api, &ApiClient::accessTokenChanged, this, &SectionAccess::readRole);
    Q_EMIT apiChanged();
    // Reading the role at once lets a client that already holds a token decide the sections
    // without waiting for its next token change.
    readRole();
}

QString SectionAccess::roleLabel() const
{
    return m_role ? access::roleLabel(*m_role) : QString();
}

QVariantList SectionAccess::sections() const
{
    QVariantList list;
    for (const QString &id : m_allowed) {
        const auto section = access::sectionById(id);
        list.append(QVariantMap{{QStringLiteral("id"), section->id},
                                {QStringLiteral("label"), section->label},
                                {QStringLiteral("path"), section->path}});
    }
    return list;
}

void SectionAccess::reload()
{
    if (!m_api)
        return;
    // Each reload takes a new generation, so when two reloads overlap only the later answer is
    // applied.
    const quint64 generation = ++m_generation;
    setLoading(true);
    load(generation);
}

void SectionAccess::clear()
{
    // Raising the generation drops any load still running, so a sign-in answer that arrives after
    // sign-out cannot bring entries back.
    ++m_generation;
    setLoading(false);
    m_entries.clear();
    m_entriesKnown = false;
    recompute();
}

QString SectionAccess::sectionToShow(const QString &current) const
{
    // With nothing allowed, the frame stays where it is. Otherwise, for example, "settings" for an
    // Administrator gives the first allowed section, "dashboard".
    if (m_allowed.isEmpty() || m_allowed.contains(current))
        return current;
    return m_allowed.first();
}

QString SectionAccess::sectionLabel(const QString &id) const
{
    const auto section = access::sectionById(id);
    return section ? section->label : QString();
}

QString SectionAccess::sectionPath(const QString &id) const
{
    const auto section = access::sectionById(id);
    return section ? section->path : QString();
}

QCoro::Task<> SectionAccess::load(quint64 generation)
{
    QPointer<SectionAccess> self(this);
    const ApiResponse response = co_await m_api->apiRequest(Path);
    if (!self || generation != m_generation)
        co_return;
    // Every entry must name its tab and level, or none is used: half an answer would hide sections.
    const JsonRead<QJsonArray> read = readArray(response, QStringLiteral("Failed to load your access."), {},
                                                {QStringLiteral("tab"), QStringLiteral("level")});
    if (read.ok()) {
        m_entries = access::parseTabAccess(*read.value);
    } else {
        // Without entries the role alone decides, exactly as with an empty list.
        qCDebug(lcAccess) << "section access not loaded, status" << response.status;
        m_entries.clear();
    }
    // Set on failure too, so entriesKnown means the read finished, not that it succeeded.
    m_entriesKnown = true;
    setLoading(false);
    recompute();
}

void SectionAccess::readRole()
{
    const std::optional<QString> role = m_api ? m_api->currentRole() : std::nullopt;
    // The optionals are compared, so an unchanged role (including no role both times) emits
    // nothing and skips the recompute.
    if (role == m_role)
        return;
    m_role = role;
    Q_EMIT roleChanged();
    recompute();
}

void SectionAccess::recompute()
{
    m_allowed = access::allowedSections(m_role, m_entries);
    Q_EMIT accessChanged();
}

void SectionAccess::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    Q_EMIT loadingChanged();
}

} // namespace korvane
