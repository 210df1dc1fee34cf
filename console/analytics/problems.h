#pragma once

#include "console/workstations/workstationstore.h"

#include "console/analytics/estatedigest.h"
#include "console/workstations/breaks.h"
#include "console/workstations/livestatus.h"

#include <QAbstractListModel>
#include <QHash>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>

/// The bell's list of current problems, computed on the spot from what the frame already holds.
namespace korvane::analytics {

struct Problem {
    QString kind;     // tamperLockout, tailscaleMismatch, … in the order of `problemKinds()`
    QString severity; // error, warning, info
    QString title;
    QString body;
    bool operator==(const Problem &) const = default;
};

/// The thirteen kinds in the order the list shows them.
const QStringList &problemKinds();

/// A polled entry or break as the bell names it: the workstation with that id, if known.
struct NamedEntry {
    QString vmId;
    QString employeeName; // the entry's own
    QString item;         // processName, fileName
    QString site;         // transfers only
};

struct ProblemInputs {
    EstateDigest digest;
    workstations::LiveStatus liveStatus = workstations::LiveStatus::Live;
    QList<NamedEntry> lockedOut;
    QList<NamedEntry> maintenance;
    QList<NamedEntry> installs;
    QList<NamedEntry> transfers;
    QList<NamedEntry> onBreak;   // on break and not over
    QList<NamedEntry> overstays; // on break and over
    /// The employee and workstation names of a known workstation, for naming polled and break entries.
    std::function<std::optional<std::pair<QString, QString>>(const QString &vmId)> lookup;
};

/// The problems in the fixed order, each only when its count is above zero.
QList<Problem> problemsOf(const ProblemInputs &inputs);

/// Which block the bell's panel shows: "error" (the store's load failed), "loading" (loading with no
/// workstations yet), "clear" (no problems) or "list".
QString panelStateOf(bool loadFailed, bool loading, int workstations, int problems);

/// The first three names joined by ", ", then " and {k} more".
QString namesText(const QStringList &allNames, int count);

/// Reads the frame's polled list entries (`{vmId, employeeName, processName|fileName, site}`).
QList<NamedEntry> entriesFrom(const QVariantList &list, const QString &itemField = {});

/// The bell: the problems of a store's estate and the frame's polled lists, the badge, the tooltip and
/// which state the panel shows ("error", "loading", "clear", "list").
class ProblemsModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::WorkstationStore *store READ store WRITE setStore NOTIFY storeChanged REQUIRED)
    Q_PROPERTY(QVariantList lockedOut READ lockedOut WRITE setLockedOut NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList maintenance READ maintenance WRITE setMaintenance NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList pendingInstalls READ pendingInstalls WRITE setPendingInstalls NOTIFY inputsChanged)
    Q_PROPERTY(QVariantList pendingFileTransfers READ pendingFileTransfers WRITE setPendingFileTransfers
                   NOTIFY inputsChanged)
    Q_PROPERTY(int count READ count NOTIFY problemsChanged)
    Q_PROPERTY(QString tooltip READ tooltip NOTIFY problemsChanged)
    Q_PROPERTY(QString panelState READ panelState NOTIFY problemsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY problemsChanged)
    /// "{n} machine(s) checked · no one on break."
    Q_PROPERTY(QString checkedText READ checkedText NOTIFY problemsChanged)

public:
    enum Role { KindRole = Qt::UserRole + 1, SeverityRole, TitleRole, BodyRole };

    explicit ProblemsModel(QObject *parent = nullptr);

    WorkstationStore *store() const { return m_store; }
    void setStore(WorkstationStore *store);
    QVariantList lockedOut() const { return m_lockedOut; }
    void setLockedOut(const QVariantList &list);
    QVariantList maintenance() const { return m_maintenance; }
    void setMaintenance(const QVariantList &list);
    QVariantList pendingInstalls() const { return m_installs; }
    void setPendingInstalls(const QVariantList &list);
    QVariantList pendingFileTransfers() const { return m_transfers; }
    void setPendingFileTransfers(const QVariantList &list);

    int count() const { return int(m_problems.size()); }
    QString tooltip() const;
    QString panelState() const;
    QString errorText() const;
    QString checkedText() const;
    QList<Problem> problems() const { return m_problems; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
    void storeChanged();
    void inputsChanged();
    void problemsChanged();

private:
    void schedule();
    void refresh();

    QPointer<WorkstationStore> m_store;
    QMetaObject::Connection m_connection;
    QVariantList m_lockedOut;
    QVariantList m_maintenance;
    QVariantList m_installs;
    QVariantList m_transfers;
    QList<Problem> m_problems;
    bool m_scheduled = false;
    std::pair<int, int> m_breaksKey{-1, -1}; // breaks revision and row count the lists below were made at
    QList<NamedEntry> m_onBreak;
    QList<NamedEntry> m_overstays;
};

} // namespace korvane::analytics
