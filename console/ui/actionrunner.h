#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvane {

/// Runs one server action at a time for a screen: which action is busy (its buttons disable), the
/// success or error text for the screen's notice line, and the rule that an answer nobody waits for any
/// more (a newer action started, or the screen reset) changes nothing.
class ActionRunner : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(QString busyKey READ busyKey NOTIFY busyChanged)
    Q_PROPERTY(QString noticeText READ noticeText NOTIFY noticeChanged)
    /// "success", "error", or empty when there is no notice.
    Q_PROPERTY(QString noticeTone READ noticeTone NOTIFY noticeChanged)

public:
    using Action = std::function<QCoro::Task<ApiResponse>()>;

    explicit ActionRunner(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool busy() const { return !m_busyKey.isEmpty(); }
    QString busyKey() const { return m_busyKey; }
    QString noticeText() const { return m_noticeText; }
    QString noticeTone() const { return m_noticeTone; }

    Q_INVOKABLE bool isBusy(const QString &key) const { return !key.isEmpty() && m_busyKey == key; }

    /// One call from QML: `jsonBody` (an object or array; null or undefined sends no body) is sent as
    /// JSON. Ends with `succeeded(key, body)` (the parsed body, or null) or `failed(key, message)`.
    Q_INVOKABLE void request(const QString &key, const QString &method, const QString &path,
                             const QVariant &jsonBody, const QString &successText, const QString &fallback);
    /// Forgets the running action (its answer will be dropped) and the notice.
    Q_INVOKABLE void reset();
    Q_INVOKABLE void clearNotice();
    /// Shows a notice of the screen's own (a local check that failed, say).
    Q_INVOKABLE void showNotice(const QString &text, const QString &tone);

    /// Runs `action` under `key` (pass a named `Action`, not a lambda written inside a `co_await`
    /// expression: g++ 12 destroys such temporaries twice). The answer comes back unless it was dropped (a newer action, `reset()`,
    /// or the runner gone), in which case nothing is set and nothing is returned. On a 2xx answer the
    /// notice is `successText` (none when empty); otherwise the server's message, else `fallback`.
    QCoro::Task<std::optional<ApiResponse>> run(QString key, Action action, QString successText,
                                                QString fallback);

Q_SIGNALS:
    void apiChanged();
    void busyChanged();
    void noticeChanged();
    void succeeded(const QString &key, const QVariant &body);
    void failed(const QString &key, const QString &message);

private:
    QCoro::Task<> requestTask(QString key, QString path, RequestOptions options, QString successText,
                              QString fallback);
    quint64 begin(const QString &key);
    /// Applies an answer; false when it is not the latest action's.
    bool finish(quint64 generation, const ApiResponse &response, const QString &successText,
                const QString &fallback);
    void setBusyKey(const QString &key);
    void setNotice(const QString &text, const QString &tone);

    QPointer<ApiClient> m_api;
    QString m_busyKey;
    QString m_noticeText;
    QString m_noticeTone;
    quint64 m_generation = 0;
};

} // namespace korvane
