/*
 * Runs server actions for a screen and turns their answers into a busy key and a notice line,
 * dropping answers that are no longer wanted. Each action goes through begin, which sets the busy
 * key and bumps the generation counter, then awaits the answer, then finish, which applies it only
 * if the generation still matches. request builds RequestOptions from QML arguments and hands them
 * to requestTask, which also emits succeeded or failed. reset bumps the generation so an answer
 * still in flight is dropped, and the setters emit only on a real change.
 */
#include "console/ui/actionrunner.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonDocument>

namespace korvane {

ActionRunner::ActionRunner(QObject *parent) : QObject(parent) {}

void ActionRunner::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

// An empty key becomes "action" so that busy(), which tests for a non-empty key, is still true.
// The incremented generation is returned, and any earlier action's generation stops matching from
// here on.
quint64 ActionRunner::begin(const QString &key)
{
    setBusyKey(key.isEmpty() ? QStringLiteral("action") : key);
    return ++m_generation;
}

bool ActionRunner::finish(quint64 generation, const ApiResponse &response, const QString &successText,
                          const QString &fallback)
{
    // A superseded answer leaves the busy key and notice alone, so the newer action stays shown as
    // busy.
    if (generation != m_generation)
        return false;
    setBusyKey({});
    if (response.ok()) {
        if (successText.isEmpty())
            clearNotice();
        else
            setNotice(successText, QStringLiteral("success"));
    } else {
        setNotice(boundedText(readErrorMessage(response, fallback)), QStringLiteral("error"));
    }
    return true;
}

QCoro::Task<std::optional<ApiResponse>> ActionRunner::run(QString key, Action action, QString successText,
                                                          QString fallback)
{
    const quint64 generation = begin(key);
    // The QPointer notices if the runner is destroyed during the await; touching members after
    // that would use a dead object.
    QPointer<ActionRunner> self(this);
    ApiResponse response = co_await action();
    // Nothing comes back when the runner is gone or a newer action or reset replaced this one.
    if (!self || !finish(generation, response, successText, fallback))
        co_return std::nullopt;
    co_return response;
}

void ActionRunner::request(const QString &key, const QString &method, const QString &path,
                           const QVariant &jsonBody, const QString &successText, const QString &fallback)
{
    RequestOptions options;
    options.method = method.toUpper().toLatin1();
    // QML undefined arrives as an invalid variant and null as a null variant, and neither sends a
    // body. fromVariant gives a null document for anything but a map or list (a plain number or
    // string, say), so those also send no body.
    if (jsonBody.isValid() && !jsonBody.isNull()) {
        const QJsonDocument document = QJsonDocument::fromVariant(jsonBody);
        if (!document.isNull())
            options.body = document.toJson(QJsonDocument::Compact);
    }
    requestTask(key, path, std::move(options), successText, fallback);
}

QCoro::Task<> ActionRunner::requestTask(QString key, QString path, RequestOptions options, QString successText,
                                        QString fallback)
{
    // Without an API client nothing is sent and the busy key is never set; the fallback is shown
    // and reported at once.
    if (!m_api) {
        setNotice(fallback, QStringLiteral("error"));
        Q_EMIT failed(key, fallback);
        co_return;
    }
    const quint64 generation = begin(key);
    QPointer<ActionRunner> self(this);
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || !finish(generation, response, successText, fallback))
        co_return;
    if (response.ok()) {
        const QJsonDocument document = QJsonDocument::fromJson(response.body);
        // A body that is not JSON, such as an empty one, gives null rather than a failure.
        Q_EMIT succeeded(key, document.isNull() ? QVariant() : document.toVariant());
    } else {
        // The message is the notice finish has just set, so the signal and the notice line agree.
        Q_EMIT failed(key, m_noticeText);
    }
}

void ActionRunner::reset()
{
    // After this bump, finish rejects whatever answer is still in flight.
    ++m_generation;
    setBusyKey({});
    clearNotice();
}

void ActionRunner::clearNotice()
{
    setNotice({}, {});
}

void ActionRunner::showNotice(const QString &text, const QString &tone)
{
    // An empty text also clears the tone, so the tone is empty whenever there is no notice.
    setNotice(text, text.isEmpty() ? QString() : tone);
}

void ActionRunner::setBusyKey(const QString &key)
{
    if (m_busyKey == key)
        return;
    m_busyKey = key;
    Q_EMIT busyChanged();
}

void ActionRunner::setNotice(const QString &text, const QString &tone)
{
    // An unchanged pair emits nothing, so QML bindings are not re-evaluated.
    if (m_noticeText == text && m_noticeTone == tone)
        return;
    m_noticeText = text;
    m_noticeTone = tone;
    Q_EMIT noticeChanged();
}

} // namespace korvane
