#pragma once

#include "console/workstations/workstationstore.h"

#include "console/analytics/activitysummary.h"
#include "console/analytics/estatedigest.h"
#include "console/net/apiclient.h"

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QSortFilterProxyModel>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace korvane::analytics {

/// The dashboard's four figures from the digest of every workstation (not only the search results).
struct DashboardFigures {
    int connected = 0;
    int total = 0;
    double uptime = 0; // per cent, one decimal
    int attention = 0;
    int connecting = 0;
    int people = 0;
    bool operator==(const DashboardFigures &) const = default;
};
DashboardFigures figuresOf(const EstateDigest &digest);
/// "up" when uptime is at least 60, else "down"; "" without workstations.
QString trendOf(const DashboardFigures &figures);
/// The greeting's name: the first word of the trimmed display name, else "there".
QString firstNameOf(const QString &displayName);
/// The dashboard search: employee, workstation name, department, workstation code or address.
bool matchesDashboardSearch(const workstations::WorkstationRecord &record, const QString &needle);

/// The workstation cards under the dashboard's search, in list order.
class DashboardCardsModel : public QSortFilterProxyModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    explicit DashboardCardsModel(QObject *parent = nullptr);
    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QString searchText() const { return m_search; }
    void setSearchText(const QString &text);
    int count() const { return rowCount(); }

Q_SIGNALS:
    void storeChanged();
    void searchTextChanged();
    void countChanged();

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;

private:
    QPointer<WorkstationStore> m_store;
    QString m_search;
    QString m_needle;
};

/// The machines that need attention, as rows kept in place: a refresh changes the values of the rows it
/// touches and adds or removes rows only at the end, so the view keeps its delegates.
class AttentionModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Given by the dashboard.")

public:
    enum Role { IdRole = Qt::UserRole + 1, VmRole, EmployeeRole, StreamEmployeeRole, StatusLabelRole, StatusToneRole };

    explicit AttentionModel(QObject *parent = nullptr);
    void setEntries(const QList<AttentionEntry> &entries);
    const QList<AttentionEntry> &entries() const { return m_entries; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<AttentionEntry> m_entries;
};

/// The dashboard: greeting, figures, the administrator's card, last week's tracked time, the machines
/// that need attention. Figures follow the shared estate digest (at most once per event-loop turn);
/// the week's summary and the administrator are read once, at `start()`, and a failure leaves them
/// unknown without an error.
class DashboardViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QString greeting READ greeting NOTIFY administratorChanged)
    Q_PROPERTY(QString dateLine READ dateLine CONSTANT)
    Q_PROPERTY(QVariantMap pill READ pill NOTIFY figuresChanged)
    Q_PROPERTY(int connected READ connected NOTIFY figuresChanged)
    Q_PROPERTY(int total READ total NOTIFY figuresChanged)
    Q_PROPERTY(QString uptimeText READ uptimeText NOTIFY figuresChanged)
    Q_PROPERTY(QString trend READ trend NOTIFY figuresChanged)
    Q_PROPERTY(int people READ people NOTIFY figuresChanged)
    Q_PROPERTY(int attention READ attention NOTIFY figuresChanged)
    Q_PROPERTY(int connecting READ connecting NOTIFY figuresChanged)
    Q_PROPERTY(QString peopleFootnote READ peopleFootnote NOTIFY figuresChanged)
    Q_PROPERTY(QString attentionFootnote READ attentionFootnote NOTIFY figuresChanged)
    /// `[{id, vm, employee, statusLabel, statusTone}]`, the first six.
    Q_PROPERTY(QVariantList attentionList READ attentionList NOTIFY figuresChanged)
    /// The same rows as a model the view keeps its delegates for.
    Q_PROPERTY(korvane::analytics::AttentionModel *attentionModel READ attentionModel CONSTANT)
    Q_PROPERTY(QString attentionEmptyText READ attentionEmptyText NOTIFY figuresChanged)
    /// `{displayName, email, role, lastSignIn, initials}`; empty until read.
    Q_PROPERTY(QVariantMap administrator READ administrator NOTIFY administratorChanged)
    Q_PROPERTY(bool summaryKnown READ summaryKnown NOTIFY summaryChanged)
    Q_PROPERTY(QString trackedText READ trackedText NOTIFY summaryChanged)
    Q_PROPERTY(QVariantList fleetBars READ fleetBars NOTIFY summaryChanged)
    Q_PROPERTY(int focusPercent READ focusPercent NOTIFY summaryChanged)
    Q_PROPERTY(QString productiveText READ productiveText NOTIFY summaryChanged)

public:
    explicit DashboardViewModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    void setClock(std::function<QDateTime()> now) { m_now = std::move(now); }

    QString greeting() const;
    QString dateLine() const;
    QVariantMap pill() const;
    DashboardFigures figures() const { return m_figures; }
    int connected() const { return m_figures.connected; }
    int total() const { return m_figures.total; }
    QString uptimeText() const;
    QString trend() const { return trendOf(m_figures); }
    int people() const { return m_figures.people; }
    int attention() const { return m_figures.attention; }
    int connecting() const { return m_figures.connecting; }
    QString peopleFootnote() const;
    QString attentionFootnote() const;
    QVariantList attentionList() const;
    AttentionModel *attentionModel() const { return m_attention; }
    QString attentionEmptyText() const;
    QVariantMap administrator() const { return m_administrator; }
    bool summaryKnown() const { return m_summary.has_value(); }
    QString trackedText() const;
    QVariantList fleetBars() const;
    int focusPercent() const;
    QString productiveText() const;

    /// Reads the week's summary and the administrator once.
    Q_INVOKABLE void start();

Q_SIGNALS:
    void apiChanged();
    void storeChanged();
    void figuresChanged();
    void administratorChanged();
    void summaryChanged();

private:
    void refresh();
    QCoro::Task<> readSummary();
    QCoro::Task<> readAdministrator();
    QDateTime now() const { return m_now ? m_now() : QDateTime::currentDateTimeUtc(); }

    QPointer<ApiClient> m_api;
    QPointer<WorkstationStore> m_store;
    QMetaObject::Connection m_connection;
    std::function<QDateTime()> m_now;
    EstateDigest m_digest;
    AttentionModel *m_attention;
    DashboardFigures m_figures;
    QVariantMap m_pill;
    std::optional<ActivitySummary> m_summary;
    QVariantMap m_administrator;
    bool m_started = false;
};

} // namespace korvane::analytics
