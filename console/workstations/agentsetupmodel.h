#pragma once

#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::workstations {

/// The AGENT SETUP block: a short-lived, single-use enrolment token for one workstation and the three
/// values the agent's installer asks for. The token is a secret: it lives only here, while the block
/// shows; it is dropped when the block goes and when the sign-in ends, and never logged.
class AgentSetupModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// The workstation's server id (the installer's "Virtual Machine ID").
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged REQUIRED)
    /// The record's `enrollmentState`, for the note on an enrolled workstation; may stay empty.
    Q_PROPERTY(QString enrollmentState READ enrollmentState WRITE setEnrollmentState NOTIFY stateChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY stateChanged)
    Q_PROPERTY(bool hasToken READ hasToken NOTIFY stateChanged)
    Q_PROPERTY(QString token READ token NOTIFY stateChanged)
    Q_PROPERTY(QString generatedText READ generatedText NOTIFY stateChanged)
    Q_PROPERTY(QString enrolledNote READ enrolledNote NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString apiAddress READ apiAddress NOTIFY apiChanged)

public:
    static inline const QString Fallback = QStringLiteral("Failed to generate enrollment token.");

    explicit AgentSetupModel(QObject *parent = nullptr);
    ~AgentSetupModel() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QString enrollmentState() const { return m_enrollmentState; }
    void setEnrollmentState(const QString &state);

    bool busy() const { return m_busy; }
    bool hasToken() const { return !m_token.isEmpty(); }
    QString token() const { return m_token; }
    /// "Enrollment token generated", with " — expires {local time}" when the answer gave one.
    QString generatedText() const;
    QString enrolledNote() const;
    QString errorText() const { return m_error; }
    /// The server's base address, as the agent must reach it.
    QString apiAddress() const;

    Q_INVOKABLE void generate();
    /// Copies the token, marked as a secret for clipboard managers.
    Q_INVOKABLE void copyToken() const;
    /// Drops the token (the block closed, or the sign-in ended).
    Q_INVOKABLE void forget();

Q_SIGNALS:
    void apiChanged();
    void vmIdChanged();
    void stateChanged();

private:
    QCoro::Task<> request(QString path, quint64 generation);

    QPointer<ApiClient> m_api;
    QMetaObject::Connection m_signOutWatch;
    QString m_vmId;
    QString m_enrollmentState;
    bool m_busy = false;
    QString m_token;
    QString m_expiresUtc;
    QString m_error;
    quint64 m_generation = 0;
};

} // namespace korvane::workstations
