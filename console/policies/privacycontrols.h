#pragma once

#include "console/net/apiclient.h"
#include "console/policies/monitoringpolicy.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlParserStatus>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::policies {

/// One monitoring capability as disclosed to the organisation ("Privacy Controls"); fixed, not loaded.
struct DisclosureEntry {
    QString key;
    QString label;
    QString mirroredToggle; // empty: always its default
    bool defaultOn = false;
    QString description;
    QList<std::pair<QString, QString>> configuration;
    QString compliance;
};

const QList<DisclosureEntry> &disclosureCatalogue();
/// Each entry's state: a mirrored entry follows the global policy when it was read, else its default.
QList<bool> disclosureStates(const std::optional<Toggles> &global);
QString disclosureStatus(const DisclosureEntry &entry, bool on);

/// The Privacy Controls card: the nine entries with their states from the global policy, read once.
class PrivacyControlsModel : public QAbstractListModel, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(int enabledCount READ enabledCount NOTIFY statesChanged)
    Q_PROPERTY(bool screenRecordingOn READ screenRecordingOn NOTIFY statesChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, LabelRole, MirroredRole, OnRole, StatusRole, DescriptionRole,
                ConfigurationRole, ComplianceRole };

    explicit PrivacyControlsModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    int enabledCount() const;
    bool screenRecordingOn() const { return m_global && m_global->value(QStringLiteral("screenRecording")); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void apiChanged();
    void statesChanged();

private:
    QCoro::Task<> load();

    QPointer<ApiClient> m_api;
    std::optional<Toggles> m_global;
    QList<bool> m_states;
    bool m_complete = false;
    bool m_requested = false;
};

} // namespace korvane::policies
