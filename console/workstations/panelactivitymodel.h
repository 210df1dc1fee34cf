#pragma once

#include "console/net/serverlistmodel.h"

namespace korvane {

/// A workstation's ten most recent audit events, in the server's order, for the panel's Activity tab.
/// Loaded each time the tab opens; a failed load shows its error, never an empty list.
class PanelActivityModel : public korvane::ServerListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY vmIdChanged)

public:
    enum Role { TitleRole = FirstCustomRole, DetailRole, TimeRole, FailedRole };

    static inline const QString LoadFallback = QStringLiteral("Failed to load audit events.");
    static constexpr int PageSize = 10;

    explicit PanelActivityModel(QObject *parent = nullptr);

    QString vmId() const { return m_vmId; }
    void setVmId(const QString &id);

    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void vmIdChanged();

protected:
    QString requestPath() const override;
    QString loadFallback() const override { return LoadFallback; }
    JsonRead<QJsonArray> readItems(const ApiResponse &response) const override;
    QVariant roleData(const QJsonObject &item, int role) const override;

private:
    QString m_vmId;
};

} // namespace korvane
