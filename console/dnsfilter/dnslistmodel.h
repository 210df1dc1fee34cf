#pragma once

#include "console/net/apiclient.h"
#include "console/ui/actionrunner.h"

#include <QAbstractListModel>
#include <QCollatorSortKey>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace korvane::dnsfilter {

// One denylist or allowlist entry with what filtering and sorting need, worked out once.
struct DnsListRow {
    QJsonObject entry;
    QString id;
    QString domain;       // lower case as stored
    QString searchText;   // group, reason and scope label, lower case, for the filter
    QCollatorSortKey groupKey;
    QCollatorSortKey domainKey;
};

// The denylist or the allowlist: sorted by group then domain in the locale's order, filtered as the user
// types, changed through the action runner. Built for lists of 100,000 entries: sort keys are made once
// per entry and a filter keystroke only walks the rows.
class DnsListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::ActionRunner *runner READ runner WRITE setRunner NOTIFY runnerChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(int total READ total NOTIFY countsChanged)
    Q_PROPERTY(int active READ active NOTIFY countsChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countsChanged)
    Q_PROPERTY(QString assessmentLine READ assessmentLine NOTIFY assessmentLineChanged)
    Q_PROPERTY(int assessmentDelayMs READ assessmentDelayMs WRITE setAssessmentDelayMs NOTIFY assessmentLineChanged)

public:
    enum Role { EntryRole = Qt::UserRole + 1, IdRole, DisplayRole, GroupRole, ScopeTextRole, EnabledRole,
                SourceRole, ReasonRole, ExpiryTextRole, ExpiredRole, GroupStartRole };

    explicit DnsListModel(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    ActionRunner *runner() const { return m_runner; }
    void setRunner(ActionRunner *runner);
    QString kind() const { return m_kind; }
    void setKind(const QString &kind);
    QString filterText() const { return m_filterText; }
    void setFilterText(const QString &text);
    bool loading() const { return m_loading; }
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_errorText; }
    int total() const { return int(m_rows.size()); }
    int active() const { return m_active; }
    QString assessmentLine() const { return m_assessmentLine; }
    int assessmentDelayMs() const { return m_assessTimer.interval(); }
    void setAssessmentDelayMs(int ms) { m_assessTimer.setInterval(ms); }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The group heading of an entry: its group, else "Custom rules" or "Exceptions".
    QString headingOf(const QJsonObject &entry) const;

    Q_INVOKABLE void reload();
    // Adds an entry; `vmId` empty means everyone. `expiresLocal` is the form's local date and time text.
    // A high-risk allow answers with `acknowledgementNeeded`; send again with `acknowledgeRisk` true.
    Q_INVOKABLE void add(const QString &domain, const QString &reason, const QString &vmId,
                         const QString &scopeLabel, const QString &expiresUtc, bool acknowledgeRisk);
    Q_INVOKABLE void setEnabled(const QString &id, bool enabled);
    Q_INVOKABLE void remove(const QString &id);
    Q_INVOKABLE void importText(const QString &text, const QString &reason);
    // The domain field changed (allowlist): asks for an assessment once typing pauses.
    Q_INVOKABLE void domainEdited(const QString &domain);
    Q_INVOKABLE QVariantMap entry(const QString &id) const;

    // Applied from answers (also used by tests).
    void setEntries(const QJsonArray &entries);
    void insertEntry(const QJsonObject &entry);
    void replaceEntry(const QJsonObject &entry);
    void removeEntry(const QString &id);

Q_SIGNALS:
    void apiChanged();
    void runnerChanged();
    void kindChanged();
    void filterTextChanged();
    void stateChanged();
    void countsChanged();
    void assessmentLineChanged();
    void added();
    void imported();
    void removed();
    // The allow entry would reopen a high-risk block; the panel shows `assessment`.
    void acknowledgementNeeded(const QVariantMap &assessment);

private:
    QCoro::Task<> runLoad(quint64 generation);
    QCoro::Task<> runAdd(QJsonObject body);
    QCoro::Task<> runSetEnabled(QString id, bool enabled);
    QCoro::Task<> runRemove(QString id, QString display);
    QCoro::Task<> runImport(QString text, QString reason);
    QCoro::Task<> runAssess(QString domain, quint64 generation);
    DnsListRow makeRow(const QJsonObject &entry) const;
    bool rowLess(const DnsListRow &a, const DnsListRow &b) const;
    bool passes(const DnsListRow &row) const;
    void refilter();
    void recount();
    QString basePath() const;

    QPointer<ApiClient> m_api;
    QPointer<ActionRunner> m_runner;
    QString m_kind = QStringLiteral("deny");
    QString m_filterText;
    QString m_query; // trimmed, lower case
    std::vector<DnsListRow> m_rows;   // sorted
    std::vector<int> m_visible;       // indices into m_rows
    bool m_loading = false;
    bool m_loaded = false;
    QString m_errorText;
    int m_active = 0;
    quint64 m_generation = 0;
    QTimer m_assessTimer;
    QString m_pendingDomain;
    quint64 m_assessGeneration = 0;
    QString m_assessmentLine;
};

} // namespace korvane::dnsfilter
