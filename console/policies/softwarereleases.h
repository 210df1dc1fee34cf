#pragma once

#include "console/net/apiclient.h"
#include "console/net/serverlistmodel.h"
#include "console/policies/releaserules.h"
#include "console/ui/actionrunner.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace korvane::policies {

/// The published agent releases, as the server orders them.
class ReleaseListModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT

public:
    enum { VersionTextRole = FirstCustomRole, PublishedTextRole, ChannelRole };

    explicit ReleaseListModel(QObject *parent = nullptr);
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString requestPath() const override { return QStringLiteral("/api/software-releases"); }
    QString loadFallback() const override { return QStringLiteral("Failed to load releases."); }
    QVariant roleData(const QJsonObject &item, int role) const override;
};

/// The publish form's checks and call.
class ReleasePublisher : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::ActionRunner *runner READ runner CONSTANT)
    Q_PROPERTY(QString downloadPlaceholder READ downloadPlaceholder CONSTANT)

public:
    explicit ReleasePublisher(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    ActionRunner *runner() const { return m_runner; }
    QString downloadPlaceholder() const;

    /// `form`: version, channel, hash, signature, downloadUrl, minimumSupportedVersion, sizeBytes.
    static ReleaseForm formFrom(const QVariantMap &form);
    Q_INVOKABLE QString problem(const QVariantMap &form) const { return releaseFormProblem(formFrom(form)); }
    /// Checks the form and publishes it; false (and nothing sent) when a check fails.
    Q_INVOKABLE bool publish(const QVariantMap &form);

    /// The deployment's release host: `KORVANETEAM_RELEASE_HOST`, else the build's default.
    static QString releaseHost();

Q_SIGNALS:
    void apiChanged();
    void published();

private:
    QCoro::Task<> send(QJsonObject body);

    QPointer<ApiClient> m_api;
    ActionRunner *m_runner;
};

} // namespace korvane::policies
