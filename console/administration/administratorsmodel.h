/*
 * Declares the list model of administrator accounts, the row roles it adds after ServerListModel's
 * own, and the active and disabled counts that the section's header reads.
 */
#pragma once

#include "console/net/serverlistmodel.h"

namespace korvane {

/// The administrator accounts (`GET /api/administrators`), with what each row shows.
class AdministratorsModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int activeCount READ activeCount NOTIFY countsChanged)
    Q_PROPERTY(int disabledCount READ disabledCount NOTIFY countsChanged)

public:
    // The roles start at FirstCustomRole so they cannot clash with the base model's roles;
    // roleNames maps each of them to its QML name.
    enum Role {
        DisplayNameRole = FirstCustomRole,
        EmailRole,
        InitialsRole,
        RoleRole,
        RoleLabelRole,
        SuperAdministratorRole,
        StatusRole,
        StatusLabelRole,
        StatusToneRole,
        OrganizationIdRole,
        LastLoginRole,
        CanDisableRole,
        CanReenableRole,
    };

    // requestPath() returns this path, and the base model loads the list from it.
    static inline const QString Path = QStringLiteral("/api/administrators");
    static inline const QString Fallback = QStringLiteral("Failed to load administrators.");

    explicit AdministratorsModel(QObject *parent = nullptr);

    int activeCount() const { return m_active; }
    int disabledCount() const { return m_disabled; }
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void countsChanged();

protected:
    QString requestPath() const override { return Path; }
    QString loadFallback() const override { return Fallback; }
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    void recount();

    // Both counts are written only by recount(), which emits countsChanged when either one
    // changes.
    int m_active = 0;
    int m_disabled = 0;
};

} // namespace korvane
