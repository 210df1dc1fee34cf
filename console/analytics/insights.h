#pragma once

#include "console/workstations/workstationstore.h"

#include "console/analytics/estatedigest.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace korvane::analytics {

/// One plain-language observation about the estate. Tones: "success" (green), "warning" (amber),
/// "danger" (red). Icons are names the views draw: "fleet", "offline", "error", "stopped", "update",
/// "reconnecting", "connecting", "tickets", "consent", "clear".
struct Insight {
    QString text;
    QString tone;
    QString icon;
    bool operator==(const Insight &) const = default;
};

/// The fixed rules over the current statuses, in order, cut to the first `MaxInsights`.
QList<Insight> insightsOf(const EstateDigest &digest);
inline QList<Insight> insightsOf(const QList<workstations::WorkstationRecord> &records)
{
    return insightsOf(digestOf(records));
}
inline constexpr int MaxInsights = 6;

/// The insights of a store's estate as a list, with the snapshot figures and the dashboard card's pill,
/// following the store live.
class InsightsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(int total READ total NOTIFY factsChanged)
    Q_PROPERTY(int connected READ connected NOTIFY factsChanged)
    Q_PROPERTY(int offline READ offline NOTIFY factsChanged)
    Q_PROPERTY(int needAttention READ needAttention NOTIFY factsChanged)
    /// `{text, tone}` of the dashboard card's pill.
    Q_PROPERTY(QVariantMap pill READ pill NOTIFY factsChanged)

public:
    enum Role { TextRole = Qt::UserRole + 1, ToneRole, IconRole };

    explicit InsightsModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    int total() const { return m_digest.total; }
    int connected() const { return m_digest.count(workstations::WorkstationStatus::Connected); }
    int offline() const { return m_digest.count(workstations::WorkstationStatus::Offline); }
    int needAttention() const { return m_digest.attentionCount; }
    QVariantMap pill() const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void storeChanged();
    void factsChanged();

private:
    void refresh();

    QPointer<WorkstationStore> m_store;
    QMetaObject::Connection m_connection;
    EstateDigest m_digest;
    QList<Insight> m_insights;
};

} // namespace korvane::analytics
