#pragma once

#include "console/administration/administratorsmodel.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace korvane {

/// The Administrators section: the accounts, the organisations they may be placed in, the header's and
/// footer's figures, and placing an administrator from the table.
class AdministratorsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::AdministratorsModel *administrators READ administrators CONSTANT)
    /// `{id, name}` of every organisation; empty when they could not be read.
    Q_PROPERTY(QVariantList organisations READ organisations NOTIFY organisationsChanged)
    Q_PROPERTY(int organisationCount READ organisationCount NOTIFY organisationsChanged)
    Q_PROPERTY(QString headerLine READ headerLine NOTIFY figuresChanged)
    Q_PROPERTY(QString footerText READ footerText NOTIFY figuresChanged)
    /// Why the last placement from the table failed; empty otherwise.
    Q_PROPERTY(QString placementError READ placementError NOTIFY placementErrorChanged)

public:
    static inline const QString OrganisationsPath = QStringLiteral("/api/organizations");
    static inline const QString PlaceFallback = QStringLiteral("Failed to assign administrator.");

    explicit AdministratorsViewModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    AdministratorsModel *administrators() const { return m_administrators; }
    QVariantList organisations() const { return m_organisations; }
    int organisationCount() const { return int(m_organisations.size()); }
    QString headerLine() const;
    QString footerText() const;
    QString placementError() const { return m_placementError; }

    /// Reads the accounts and the organisations.
    Q_INVOKABLE void load();
    /// Places an administrator in an organisation (empty: unassigned), then reads the list again. A
    /// failure says why and reads the list again too, so the table shows the stored value.
    Q_INVOKABLE void place(const QString &administratorId, const QString &organizationId);
    Q_INVOKABLE QString organisationName(const QString &organizationId) const;
    /// The organisations for a drop-down, after a first entry with an empty id and the given label.
    Q_INVOKABLE QVariantList organisationChoices(const QString &unassignedLabel) const;
    Q_INVOKABLE void clearPlacementError();

Q_SIGNALS:
    void apiChanged();
    void organisationsChanged();
    void figuresChanged();
    void placementErrorChanged();

private:
    QCoro::Task<> loadOrganisations();
    QCoro::Task<> placeTask(QString administratorId, QString organizationId);
    void setPlacementError(const QString &text);

    QPointer<ApiClient> m_api;
    AdministratorsModel *m_administrators;
    QVariantList m_organisations;
    QString m_placementError;
    quint64 m_organisationsGeneration = 0;
};

/// Places a new or listed administrator in an organisation (null when `organizationId` is empty).
QCoro::Task<ApiResponse> placeAdministrator(ApiClient *api, QString administratorId, QString organizationId);

} // namespace korvane
