#pragma once

#include "console/net/apiclient.h"
#include "console/security/violationrules.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::security {

/// A control state's chip: ENFORCED green, PARTIAL amber, NOT IMPLEMENTED red, anything else UNVERIFIED grey.
Chip controlStateChip(const QString &state);
/// The sentence under the figures, from the controls' states.
QString postureSentence(const QJsonArray &controls);

/// The security posture, read once when the Security Center opens. A failed read shows only the
/// failure: no figures, nothing cached or assumed.
class PostureModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool loaded READ loaded NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    Q_PROPERTY(QString figures READ figures NOTIFY changed)
    Q_PROPERTY(QString sentence READ sentence NOTIFY changed)
    Q_PROPERTY(QString readAtText READ readAtText NOTIFY changed)
    Q_PROPERTY(QVariantList controls READ controls NOTIFY changed)

public:
    static inline const QString Fallback = QStringLiteral("Failed to load the security posture.");
    static inline const QString NothingShown =
        QStringLiteral(" Nothing is shown below rather than a cached or assumed result: an unverified control "
                       "must not be presented as an active one.");

    explicit PostureModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_error; }
    /// The failure's message and why nothing is shown instead; empty without a failure.
    QString failureText() const { return m_error.isEmpty() ? QString() : m_error + NothingShown; }
    QString figures() const { return m_figures; }
    QString sentence() const { return m_sentence; }
    QString readAtText() const { return m_readAt; }
    /// Each control: key, label, state, chip, tone, summary, facts [{label, value, tone: "normal"|"bad"|"unknown"}].
    QVariantList controls() const { return m_controls; }

    /// Reads the posture (once per opening of the section).
    Q_INVOKABLE void load();

Q_SIGNALS:
    void apiChanged();
    void changed();

private:
    QCoro::Task<> run(quint64 generation);

    QPointer<ApiClient> m_api;
    quint64 m_generation = 0;
    bool m_loading = false;
    bool m_loaded = false;
    QString m_error;
    QString m_figures;
    QString m_sentence;
    QString m_readAt;
    QVariantList m_controls;
};

} // namespace korvane::security
