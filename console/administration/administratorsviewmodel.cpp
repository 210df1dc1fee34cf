/*
 * Backs the Administrators section: it owns the accounts model, loads the organisation list,
 * builds the header and footer texts, and places administrators from the table. load() starts the
 * accounts reload and the organisations read side by side; a generation counter drops an
 * organisations reply that a newer load has overtaken. placeAdministrator is a free coroutine that
 * the add form also uses; placeTask wraps it for the table, records any failure and always reloads
 * the accounts. figuresChanged is re-emitted when the counts, the row count or the organisations
 * change, because the header and footer depend on all three.
 */
#include "console/administration/administratorsviewmodel.h"

#include "console/administration/adminrules.h"
#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane {

AdministratorsViewModel::AdministratorsViewModel(QObject *parent)
    : QObject(parent), m_administrators(new AdministratorsModel(this))
{
    connect(m_administrators, &AdministratorsModel::countsChanged, this, &AdministratorsViewModel::figuresChanged);
    connect(m_administrators, &ServerListModel::countChanged, this, &AdministratorsViewModel::figuresChanged);
    connect(this, &AdministratorsViewModel::organisationsChanged, this, &AdministratorsViewModel::figuresChanged);
}

void AdministratorsViewModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    // The accounts model shares the same client, so setting it once here serves both reads.
    m_administrators->setApi(api);
    Q_EMIT apiChanged();
}

QString AdministratorsViewModel::headerLine() const
{
    return administration::headerLine(m_administrators->activeCount(), m_administrators->disabledCount(),
                                      organisationCount());
}

QString AdministratorsViewModel::footerText() const
{
    return administration::footerText(m_administrators->count());
}

void AdministratorsViewModel::load()
{
    m_administrators->reload();
    // Neither read is awaited, so the two requests run side by side and finish in either order.
    loadOrganisations();
}

QCoro::Task<> AdministratorsViewModel::loadOrganisations()
{
    if (!m_api)
        co_return;
    // Only the latest load's reply is kept; an earlier reply that arrives late is dropped.
    const quint64 generation = ++m_organisationsGeneration;
    QPointer<AdministratorsViewModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(OrganisationsPath);
    if (!self || generation != m_organisationsGeneration)
        co_return;
    // A failure leaves the list empty and is not shown.
    QVariantList organisations;
    // No fallback message is needed because a failed read is never displayed.
    const auto read = readArray(response, QString(), {}, {QStringLiteral("id")});
    if (read.ok()) {
        for (const QJsonValue &value : *read.value) {
            const QJsonObject organisation = value.toObject();
            organisations.append(QVariantMap{
                {QStringLiteral("id"), organisation.value(QLatin1String("id")).toString()},
                {QStringLiteral("name"), boundedText(organisation.value(QLatin1String("name")).toString(), 200)},
            });
        }
    }
    // The list is replaced even after a failure, which empties it, and the signal fires either
    // way.
    m_organisations = organisations;
    Q_EMIT organisationsChanged();
}

QString AdministratorsViewModel::organisationName(const QString &organizationId) const
{
    // This is a linear search; an id that is not in the list gives an empty name.
    for (const QVariant &organisation : m_organisations) {
        const QVariantMap map = organisation.toMap();
        if (map.value(QStringLiteral("id")).toString() == organizationId)
            return map.value(QStringLiteral("name")).toString();
    }
    return {};
}

QVariantList AdministratorsViewModel::organisationChoices(const QString &unassignedLabel) const
{
    // The first entry's empty id is the one that placeAdministrator sends as null.
    QVariantList choices{QVariantMap{{QStringLiteral("id"), QString()}, {QStringLiteral("name"), unassignedLabel}}};
    choices.append(m_organisations);
    return choices;
}

void AdministratorsViewModel::place(const QString &administratorId, const QString &organizationId)
{
    placeTask(administratorId, organizationId);
}

QCoro::Task<ApiResponse> placeAdministrator(ApiClient *api, QString administratorId, QString organizationId)
{
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    const QJsonObject body{{QStringLiteral("organizationId"),
                            organizationId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(organizationId)}};
    options.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/api/organizations/administrators/%1")
                             .arg(QString::fromLatin1(QUrl::toPercentEncoding(administratorId)));
    co_return co_await api->apiRequest(path, options);
}

QCoro::Task<> AdministratorsViewModel::placeTask(QString administratorId, QString organizationId)
{
    if (!m_api)
        co_return;
    // Any earlier error is cleared before the new attempt starts.
    setPlacementError({});
    QPointer<AdministratorsViewModel> self(this);
    const ApiResponse response = co_await placeAdministrator(m_api, administratorId, organizationId);
    // Only destruction is checked here: two placements in flight each set their own outcome and
    // each reload the list.
    if (!self)
        co_return;
    if (!response.ok())
        setPlacementError(boundedText(readErrorMessage(response, PlaceFallback)));
    // Either way the table shows what the server stored.
    m_administrators->reload();
}

void AdministratorsViewModel::clearPlacementError()
{
    setPlacementError({});
}

void AdministratorsViewModel::setPlacementError(const QString &text)
{
    // Setting the same text again emits nothing.
    if (m_placementError == text)
        return;
    m_placementError = text;
    Q_EMIT placementErrorChanged();
}

} // namespace korvane
