#pragma once

#include "console/net/apiclient.h"

#include <QDate>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QTimeZone>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::media {

/// Deleting screenshots or recordings: one at a time, or in bulk by counting first, confirming with the
/// counted figures and deleting as of the counted moment, so that nothing uploaded later goes unseen.
/// Large deletions run as a background job on the server, whose progress this follows.
///
/// The view shows the confirmation while `dialogOpen` and binds its texts; it calls `confirm()` and
/// `cancel()`. Notices, reloads and the after-deletion step reach the view as signals.
class MediaDeletion : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(bool recordings READ recordings WRITE setRecordings NOTIFY kindChanged)
    /// Choosing another workstation starts afresh: the dialog, the count and a running job's progress,
    /// notice and reload belong to the one before and are dropped.
    Q_PROPERTY(QString vmId READ vmId WRITE setVmId NOTIFY subjectChanged)
    Q_PROPERTY(QString employee READ employee WRITE setEmployee NOTIFY subjectChanged)
    Q_PROPERTY(bool dialogOpen READ dialogOpen NOTIFY dialogChanged)
    Q_PROPERTY(QString title READ title NOTIFY dialogChanged)
    Q_PROPERTY(QVariantList facts READ facts NOTIFY dialogChanged)
    Q_PROPERTY(QString explanation READ explanation NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmLabel READ confirmLabel NOTIFY dialogChanged)
    Q_PROPERTY(QString confirmValue READ confirmValue NOTIFY dialogChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY dialogChanged)
    Q_PROPERTY(QString dialogError READ dialogError NOTIFY dialogChanged)
    Q_PROPERTY(bool counting READ counting NOTIFY dialogChanged)
    Q_PROPERTY(bool jobActive READ jobActive NOTIFY jobChanged)
    Q_PROPERTY(QString jobText READ jobText NOTIFY jobChanged)
    Q_PROPERTY(int jobPercent READ jobPercent NOTIFY jobChanged)

public:
    static constexpr int TypedCountFrom = 25;
    static constexpr int BackgroundAbove = 200;
    static constexpr int JobPollMs = 2000;
    static inline const QString JobHint = QStringLiteral("You can keep working; this page refreshes when it finishes.");

    explicit MediaDeletion(QObject *parent = nullptr);

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    QString vmId() const { return m_vmId; }
    void setVmId(const QString &vmId);
    QString employee() const { return m_employee; }
    void setEmployee(const QString &employee);
    bool recordings() const { return m_recordings; }
    void setRecordings(bool recordings);
    void setTimeZone(const QTimeZone &zone) { m_zone = zone; }
    void setJobPollInterval(int ms) { m_jobTimer.setInterval(ms); }

    bool dialogOpen() const { return m_dialog.open; }
    QString title() const { return m_dialog.title; }
    QVariantList facts() const { return m_dialog.facts; }
    QString explanation() const { return m_dialog.explanation; }
    QString confirmLabel() const { return m_dialog.confirmLabel; }
    QString confirmValue() const { return m_dialog.confirmValue; }
    bool busy() const { return m_dialog.busy; }
    QString dialogError() const { return m_dialog.error; }
    bool counting() const { return m_counting; }
    bool jobActive() const { return !m_jobId.isEmpty(); }
    QString jobText() const;
    int jobPercent() const;

    /// Every screenshot of one local day ("yyyy-MM-dd").
    Q_INVOKABLE void deleteDay(const QString &date);
    /// The screenshots of an applied date range, From and To inclusive ("yyyy-MM-dd").
    Q_INVOKABLE void deleteRange(const QString &from, const QString &to);
    Q_INVOKABLE void deleteAll();
    Q_INVOKABLE void deleteSelected(const QStringList &ids);
    /// One item: a screenshot record (`id`, `capturedUtc`, `taskLabel`, `applicationName`) or a recording
    /// record (`id`, `startedUtc`, `durationSeconds`, `sizeBytes`).
    Q_INVOKABLE void deleteOne(const QVariantMap &item);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();

    /// The date as the confirmation writes it: weekday, month, day and year.
    static QString longDate(const QDate &date);

Q_SIGNALS:
    void apiChanged();
    void kindChanged();
    void subjectChanged();
    void dialogChanged();
    void jobChanged();
    /// A notice for the view: tone "success", "information" or "error"; an empty text clears it.
    void notice(const QString &text, const QString &tone);
    void reloadRequested();
    void selectionCleared();
    void viewerCloseRequested();
    /// Recordings: these ids (or everything) are gone.
    void removed(const QStringList &ids, bool everything);

private:
    struct Dialog {
        bool open = false;
        bool busy = false;
        QString title;
        QVariantList facts;
        QString explanation;
        QString confirmLabel;
        QString confirmValue;
        QString error;
    };
    struct Pending {
        bool single = false;
        QString singleId;
        QString singleSize;
        QJsonObject scope;
        QStringList ids;
        QString asOfUtc;
        qint64 count = 0;
    };
    struct Scope {
        QJsonObject body;
        QString title;
        QVariantMap scopeFact; // empty for recordings
        QStringList ids;
    };
    struct JobState {
        bool answered = false;
        QString scopeLabel;
        qint64 processed = 0;
        qint64 total = 0;
        qint64 bytesFreed = 0;
    };

    QString noun(qint64 n) const;
    QJsonObject dayBounds(const QDate &from, const QDate &to) const;
    void startBulk(Scope scope);
    QCoro::Task<> runBulk(Scope scope);
    QCoro::Task<> runConfirm(Pending pending);
    QCoro::Task<> pollJob(QString jobId);
    void setDialog(Dialog dialog);
    void reset();
    void finishDeletion(const QStringList &ids, bool everything);
    void startJob(const QString &jobId);

    QPointer<ApiClient> m_api;
    bool m_recordings = false;
    QString m_vmId;
    QString m_employee;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    Dialog m_dialog;
    Pending m_pending;
    bool m_counting = false;
    QString m_jobId;
    JobState m_job;
    bool m_jobPolling = false;
    quint64 m_generation = 0;
    QTimer m_jobTimer;
};

} // namespace korvane::media
