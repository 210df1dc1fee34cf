#pragma once

#include "console/net/apiclient.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane {

/// The workstation panel's `transfers` tab: the archive uploads the agent held, waiting and earlier.
/// Read when the tab opens and every 15 seconds while `active` (re-read failures silent). A decision's
/// answer replaces its request, so an approved file moves to the earlier requests. As on the software
/// tab, each request's buttons stay disabled until its own answer, and a re-read sent before a
/// decision's answer is dropped.
class TransfersTabModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY listChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    /// `[{id, fileName, details, who, when, digest, sha256, screenshotRef}]` of the "Pending" files.
    Q_PROPERTY(QVariantList waiting READ waiting NOTIFY listChanged)
    /// `[{id, fileName, site, when, badge, tone}]` of every other status.
    Q_PROPERTY(QVariantList earlier READ earlier NOTIFY listChanged)
    Q_PROPERTY(QStringList busyIds READ busyIds NOTIFY busyChanged)
    Q_PROPERTY(QString spinnerId READ spinnerId NOTIFY busyChanged)

public:
    static constexpr int RefreshMs = 15000;
    static inline const QString LoadFallback = QStringLiteral("Could not load this computer's held files.");
    static inline const QString ApproveFallback = QStringLiteral("Could not approve the file.");
    static inline const QString DenyFallback = QStringLiteral("Could not deny the file.");

    explicit TransfersTabModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);
    bool active() const { return m_active; }
    void setActive(bool active);
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    QVariantList waiting() const;
    QVariantList earlier() const;
    QStringList busyIds() const { return QStringList(m_busy.begin(), m_busy.end()); }
    QString spinnerId() const { return m_spinnerId; }
    void setRefreshInterval(int ms) { m_timer.setInterval(ms); }

    Q_INVOKABLE void approve(const QString &requestId) { decide(requestId, true); }
    Q_INVOKABLE void deny(const QString &requestId) { decide(requestId, false); }
    /// One re-read now (what the timer does).
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void activeChanged();
    void listChanged();
    void errorTextChanged();
    void busyChanged();

private:
    void start();
    void decide(const QString &requestId, bool approve);
    QCoro::Task<> load(quint64 generation, quint64 epoch, bool silent);
    QCoro::Task<> runDecision(quint64 generation, QString requestId, bool approve);
    void setError(const QString &text);

    QPointer<ApiClient> m_api;
    QString m_vmId;
    bool m_active = false;
    bool m_started = false;
    bool m_loaded = false;
    QString m_errorText;
    QJsonArray m_items;
    QSet<QString> m_busy;
    QString m_spinnerId;
    quint64 m_generation = 0;
    quint64 m_decisionEpoch = 0;
    QTimer m_timer;
};

} // namespace korvane
