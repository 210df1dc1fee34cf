#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace korvane::dnsfilter {

// One GET whose JSON answer a view shows as it is: the latest load wins, older answers are dropped, a
// failure gives the server's message or the fallback and keeps no stale value.
class DnsLoader : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(QString fallback READ fallback WRITE setFallback NOTIFY fallbackChanged)
    // "object" or "array": an answer of the other shape counts as unreadable.
    Q_PROPERTY(QString shape READ shape WRITE setShape NOTIFY shapeChanged)
    Q_PROPERTY(QVariant value READ value NOTIFY finished)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY finished)
    Q_PROPERTY(QString errorText READ errorText NOTIFY finished)

public:
    explicit DnsLoader(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString fallback() const { return m_fallback; }
    void setFallback(const QString &fallback);
    QString shape() const { return m_shape; }
    void setShape(const QString &shape);
    QVariant value() const { return m_value; }
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }

    // Reads `path` (with its query); `keepValue` leaves the shown value in place while it loads.
    Q_INVOKABLE void load(const QString &path, bool keepValue = false);
    // Forgets the value and drops an answer in flight.
    Q_INVOKABLE void clear();
    // Replaces the shown value (an optimistic change, or a value a save returned).
    Q_INVOKABLE void setValue(const QVariant &value);

Q_SIGNALS:
    void apiChanged();
    void fallbackChanged();
    void shapeChanged();
    void loadingChanged();
    void finished();

private:
    QCoro::Task<> run(QString path, quint64 generation);

    QPointer<ApiClient> m_api;
    QString m_fallback = QStringLiteral("Failed to load.");
    QString m_shape = QStringLiteral("object");
    QVariant m_value;
    QString m_errorText;
    bool m_loading = false;
    bool m_loaded = false;
    quint64 m_generation = 0;
};

} // namespace korvane::dnsfilter
