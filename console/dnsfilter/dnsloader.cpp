/*
 * Loads one JSON document through the API client and keeps it as a QVariant that a view can show,
 * along with loading, loaded and error state. Each load or clear raises a generation counter. The
 * run coroutine compares that counter once its request returns, so only the newest request's
 * answer is stored. run parses the body, checks it against the configured shape, and then stores
 * either the value or an error text taken from the server's answer or the fallback.
 */
#include "console/dnsfilter/dnsloader.h"

#include "console/net/errorbody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::dnsfilter {

DnsLoader::DnsLoader(QObject *parent) : QObject(parent) {}

void DnsLoader::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void DnsLoader::setFallback(const QString &fallback)
{
    if (m_fallback == fallback)
        return;
    m_fallback = fallback;
    Q_EMIT fallbackChanged();
}

void DnsLoader::setShape(const QString &shape)
{
    if (m_shape == shape)
        return;
    m_shape = shape;
    Q_EMIT shapeChanged();
}

void DnsLoader::load(const QString &path, bool keepValue)
{
    if (!m_api)
        return;
    // The new generation is taken before the request starts, so any answer still in flight for an
    // earlier load compares unequal in run and is dropped.
    const quint64 generation = ++m_generation;
    if (!keepValue) {
        m_value = QVariant();
        // Emitted right away so views bound to value see it emptied while the new request is
        // pending.
        Q_EMIT finished();
    }
    if (!m_loading) {
        m_loading = true;
        Q_EMIT loadingChanged();
    }
    run(path, generation);
}

void DnsLoader::clear()
{
    ++m_generation;
    m_value = QVariant();
    m_errorText.clear();
    m_loaded = false;
    if (m_loading) {
        m_loading = false;
        Q_EMIT loadingChanged();
    }
    Q_EMIT finished();
}

void DnsLoader::setValue(const QVariant &value)
{
    m_value = value;
    Q_EMIT finished();
}

QCoro::Task<> DnsLoader::run(QString path, quint64 generation)
{
    QPointer<DnsLoader> self(this);
    const ApiResponse response = co_await m_api->apiRequest(path);
    // self catches a loader destroyed during the await. The generation check drops answers
    // superseded by a later load or by clear.
    if (!self || generation != m_generation)
        co_return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(response.body, &error);
    // With shape "array", a JSON object counts as unreadable. Any other shape value demands an
    // object.
    const bool readable = error.error == QJsonParseError::NoError &&
                          (m_shape == QStringLiteral("array") ? document.isArray() : document.isObject());
    if (response.ok() && readable) {
        m_value = document.isArray() ? QVariant(document.array().toVariantList())
                                     : QVariant(document.object().toVariantMap());
        m_errorText.clear();
        m_loaded = true;
    } else {
        m_value = QVariant();
        // An ok response with an unreadable body, either bad JSON or the wrong shape, gets the
        // fallback text. A failed response gets whatever readErrorMessage draws from it, with the
        // fallback passed along.
        m_errorText = response.ok() ? m_fallback : readErrorMessage(response, m_fallback);
    }
    m_loading = false;
    Q_EMIT loadingChanged();
    Q_EMIT finished();
}

} // namespace korvane::dnsfilter
