#pragma once

#include "console/net/apiclient.h"
#include "console/ui/actionrunner.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvane::policies {

/// Sets or clears a GitHub organization token (the global one or a workstation's). The token is
/// write-only: it passes through `save` to the server and is kept nowhere, logged nowhere and never read
/// back; the view clears its input on success and when it closes.
class OrgTokenBox : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    /// The filter record's path: `/api/web-filter-policies/global` or `/api/web-filter-policies/vm/{id}`.
    Q_PROPERTY(QString policyPath READ policyPath WRITE setPolicyPath NOTIFY policyPathChanged)
    Q_PROPERTY(korvane::ActionRunner *runner READ runner CONSTANT)

public:
    static inline const QString BlankText = QStringLiteral("Paste a fine-grained personal access token first.");

    explicit OrgTokenBox(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString policyPath() const { return m_policyPath; }
    void setPolicyPath(const QString &path);
    ActionRunner *runner() const { return m_runner; }

    /// False (and nothing sent) when the trimmed token is blank.
    Q_INVOKABLE bool save(const QString &token);
    Q_INVOKABLE void clear();

Q_SIGNALS:
    void apiChanged();
    void policyPathChanged();
    /// The server's answer to a token call: whether a token is now stored, and since when.
    void answered(bool configured, const QDateTime &updatedUtc);
    /// A token was stored; the view empties its input.
    void saved();

private:
    QCoro::Task<> send(QString token, bool set);

    QPointer<ApiClient> m_api;
    QString m_policyPath;
    ActionRunner *m_runner;
};

} // namespace korvane::policies
