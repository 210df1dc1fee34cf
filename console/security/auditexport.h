#pragma once

#include "console/core/timerclock.h"
#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

namespace korvane::security {

/// The export's suggested file name for a UTC day: "korvanepro-audit-logs-{yyyy-MM-dd}.csv".
QString auditExportFileName(const QDate &utcDay);
/// The export's query: the applied type and search, each only when set.
QString auditExportPath(const QString &search, const QString &eventType);

/// Exports the audit trail to a CSV file the user picks: the shell's save dialog, then the server's
/// file streamed straight into the shared saver, which makes the file appear only once every byte
/// the server announced has arrived. A cancelled, cut or failed export leaves nothing behind.
class AuditExport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::ApiClient *api READ api WRITE setApi NOTIFY apiChanged REQUIRED)
    Q_PROPERTY(korvane::WindowContext *context READ context WRITE setContext NOTIFY contextChanged REQUIRED)
    Q_PROPERTY(bool running READ running NOTIFY stateChanged)
    Q_PROPERTY(QString progressText READ progressText NOTIFY progressChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString savedPath READ savedPath NOTIFY stateChanged)

public:
    static inline const QString ServerFallback = QStringLiteral("Failed to export audit events.");
    static inline const QString LocalFallback = QStringLiteral("Export failed.");

    explicit AuditExport(QObject *parent = nullptr);
    ~AuditExport() override;

    ApiClient *api() const { return m_api; }
    void setApi(ApiClient *api);
    WindowContext *context() const { return m_context; }
    void setContext(WindowContext *context);
    bool running() const { return m_running; }
    /// "Exporting… {size}", with the share done when the server announced the length.
    QString progressText() const;
    QString errorText() const { return m_error; }
    QString savedPath() const { return m_savedPath; }

    /// The clock whose UTC date names the file; the system's when none is set. Not owned.
    void setClock(TimerClock *clock) { m_clock = clock; }

    Q_INVOKABLE void start(const QString &search, const QString &eventType);
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void clearMessage();

Q_SIGNALS:
    void apiChanged();
    void contextChanged();
    void stateChanged();
    void progressChanged();
    /// The file is complete at `path`.
    void finished(const QString &path);

private:
    QCoro::Task<> run(QString search, QString eventType, quint64 generation);
    void fail(const QString &message);
    void setProgress(qint64 received, qint64 total);

    QPointer<ApiClient> m_api;
    QPointer<WindowContext> m_context;
    TimerClock *m_clock = nullptr;
    quint64 m_generation = 0;
    bool m_running = false;
    qint64 m_received = 0;
    qint64 m_total = -1;
    QString m_error;
    QString m_savedPath;
    QPointer<StreamCancel> m_cancel;
};

} // namespace korvane::security
