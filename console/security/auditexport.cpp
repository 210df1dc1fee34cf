/*
 * Runs one export at a time of the audit log into a CSV file. start clears the previous message,
 * takes a new generation number and launches the run coroutine. run asks the desktop shell's save
 * dialog for a path, then opens a StreamedSaver. It streams the server's response into the saver
 * through a sink that writes chunks and reports progress, and finally commits or discards the file
 * depending on how the request ended. After every await, a QPointer to the object and the
 * generation number tell run whether the object was destroyed or a later start took over. QML
 * reads the outcome from running, errorText, savedPath and progressText.
 */
#include "console/security/auditexport.h"

#include "console/net/errorbody.h"
#include "console/net/streamedsaver.h"
#include "console/security/logging.h"
#include "console/ui/formats.h"

#include <QJsonArray>
#include <QUrl>

#include <memory>

namespace korvane::security {

namespace {
// Progress is shown in steps of this many bytes (or of whole per cents), not at every network buffer.
constexpr qint64 ProgressStep = 512 * 1024;
} // namespace

QString auditExportFileName(const QDate &utcDay)
{
    // An invalid QDate formats as an empty string, leaving the date part of the name blank.
    return QStringLiteral("korvanepro-audit-logs-%1.csv").arg(utcDay.toString(Qt::ISODate));
}

QString auditExportPath(const QString &search, const QString &eventType)
{
    QStringList parts;
    // The event type comes before the search. Each is trimmed and percent-encoded, and a
    // whitespace-only value is left out. For example, type "StreamDenied" with search "a b" gives
    // "/api/audit-events/export?eventType=StreamDenied&search=a%20b". With neither set, no "?" is
    // added.
    if (!eventType.trimmed().isEmpty())
        parts << QStringLiteral("eventType=") + QString::fromLatin1(QUrl::toPercentEncoding(eventType.trimmed()));
    if (!search.trimmed().isEmpty())
        parts << QStringLiteral("search=") + QString::fromLatin1(QUrl::toPercentEncoding(search.trimmed()));
    return QStringLiteral("/api/audit-events/export") +
           (parts.isEmpty() ? QString() : QLatin1Char('?') + parts.join(QLatin1Char('&')));
}

AuditExport::AuditExport(QObject *parent) : QObject(parent) {}

AuditExport::~AuditExport()
{
    // The download stops with the view; the unfinished file is discarded by the saver.
    if (m_cancel)
        m_cancel->cancel();
}

void AuditExport::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void AuditExport::setContext(WindowContext *context)
{
    if (context == m_context)
        return;
    m_context = context;
    Q_EMIT contextChanged();
}

QString AuditExport::progressText() const
{
    QString text = QStringLiteral("Exporting… ") + format::byteSize(double(m_received));
    // The share appears only once a positive total is known; m_total is -1 while unknown. It is
    // capped at 100 in case more bytes arrive than were announced. For example, 1,572,864 of
    // 3,145,728 bytes shows 50%.
    if (m_total > 0)
        text += QStringLiteral(" (%1%)").arg(std::min<qint64>(100, m_received * 100 / m_total));
    return text;
}

void AuditExport::setProgress(qint64 received, qint64 total)
{
    // Repaints when 512 KiB more has arrived, when the download completes, or when the whole
    // percentage changes. For example, with a total of 10,000,000, receiving 100,000 bytes moves
    // 0% to 1% and emits. A change of total, such as from unknown to known, always emits.
    const bool step = received - m_received >= ProgressStep || received == total ||
                      (total > 0 && received * 100 / total != m_received * 100 / std::max<qint64>(1, total));
    if (!step && total == m_total)
        return;
    m_received = received;
    m_total = total;
    Q_EMIT progressChanged();
}

void AuditExport::start(const QString &search, const QString &eventType)
{
    // A call while running, or without an API, is ignored with no message.
    if (m_running || !m_api)
        return;
    m_error.clear();
    m_savedPath.clear();
    Q_EMIT stateChanged();
    // The pre-increment gives each run a number no earlier run holds, so earlier runs see a
    // mismatch and stop.
    run(search, eventType, ++m_generation);
}

void AuditExport::cancel()
{
    // This only reaches a download token; while the save dialog is open, there is none to cancel.
    if (m_cancel)
        m_cancel->cancel();
}

void AuditExport::clearMessage()
{
    if (m_error.isEmpty() && m_savedPath.isEmpty())
        return;
    m_error.clear();
    m_savedPath.clear();
    Q_EMIT stateChanged();
}

void AuditExport::fail(const QString &message)
{
    // Clearing running here means every failure path re-enables the start button as well as
    // showing the message.
    m_running = false;
    m_error = message;
    Q_EMIT stateChanged();
}

QCoro::Task<> AuditExport::run(QString search, QString eventType, quint64 generation)
{
    // Members may only be touched after a co_await once this pointer is checked, since the object
    // can be destroyed while suspended.
    QPointer<AuditExport> self(this);
    Bridge *bridge = m_context ? m_context->bridge() : nullptr;
    // Fails before running is set, so a failed start never shows as running.
    if (!bridge) {
        fail(QStringLiteral("Saving a file needs the desktop app."));
        co_return;
    }
    // The clock's time is converted to UTC before the date is taken, so the file name follows the
    // UTC day rather than the local one.
    const QDate today = (m_clock ? m_clock->nowUtc() : QDateTime::currentDateTimeUtc()).toUTC().date();
    BridgeCall call;
    call.command = QStringLiteral("file_save_dialog");
    call.args = {{QStringLiteral("title"), QStringLiteral("Export audit log")},
                 {QStringLiteral("suggestedName"), auditExportFileName(today)},
                 {QStringLiteral("filters"), QJsonArray{QStringLiteral("CSV files (*.csv)")}}};
    // Running is set before the dialog opens, so a second start while the dialog is up is ignored.
    m_running = true;
    Q_EMIT stateChanged();
    const BridgeReply chosen = co_await bridge->invoke(std::move(call));
    // A destroyed or superseded export returns without touching any state.
    if (!self || generation != m_generation)
        co_return;
    if (!chosen.ok) {
        fail(chosen.error.isEmpty() ? LocalFallback : chosen.error);
        co_return;
    }
    const QString path = chosen.value.toObject().value(QLatin1String("path")).toString();
    // A null reply or an empty path means the user dismissed the dialog. The export just stops,
    // with no error and no request.
    if (chosen.value.isNull() || path.isEmpty()) { // cancelled: nothing is asked of the server
        m_running = false;
        Q_EMIT stateChanged();
        co_return;
    }

    // Shared because the write callback keeps its own copy of the saver for as long as the stream
    // holds the sink.
    auto saver = std::make_shared<StreamedSaver>();
    QString openError;
    if (!saver->open(path, &openError)) {
        fail(openError.isEmpty() ? LocalFallback : openError);
        co_return;
    }
    m_received = 0;
    m_total = -1;
    Q_EMIT progressChanged();
    // The write callback records the saver's error here and returns false. The error is examined
    // only after the request finishes.
    auto writeError = std::make_shared<std::optional<QString>>();
    StreamSink sink;
    sink.write = [saver, writeError](const QByteArray &bytes) {
        QString error;
        if (saver->write(bytes, &error))
            return true;
        *writeError = error;
        return false;
    };
    // Captures the QPointer so progress reported after destruction is dropped.
    sink.progress = [self](qint64 received, qint64 total) {
        if (self)
            self->setProgress(received, total);
    };
    // A child of this object. m_cancel is a QPointer to it, so cancel() and the destructor can
    // reach it until deleteLater removes it.
    auto *cancelToken = new StreamCancel(this);
    m_cancel = cancelToken;
    const ApiResponse response =
        co_await m_api->apiRequestStreamed(auditExportPath(search, eventType), {}, sink, cancelToken);
    // When the object is gone, the partial file is discarded and the token is not touched, since
    // it died with its parent.
    if (!self) {
        saver->cancel();
        co_return;
    }
    // The flag is read before deleteLater schedules the token's deletion.
    const bool cancelled = cancelToken->isCancelled();
    cancelToken->deleteLater();
    if (generation != m_generation) {
        saver->cancel();
        co_return;
    }
    // A user cancel ends quietly: the file is discarded and no error is shown.
    if (cancelled) {
        saver->cancel();
        m_running = false;
        Q_EMIT stateChanged();
        co_return;
    }
    // A local write failure is reported ahead of the server's status, because the failed write on
    // this side is the reason the stream was cut.
    if (writeError->has_value()) {
        saver->cancel();
        fail(writeError->value().isEmpty() ? LocalFallback : writeError->value());
        co_return;
    }
    if (!response.ok()) {
        saver->cancel();
        qCInfo(lcSecurity) << "audit export failed with status" << response.status;
        // The server's error body is read only when the server actually answered; otherwise the
        // generic server message is shown.
        fail(response.reached() ? readErrorMessage(response, ServerFallback) : ServerFallback);
        co_return;
    }
    QString commitError;
    if (!saver->commit(&commitError)) {
        fail(commitError.isEmpty() ? LocalFallback : commitError);
        co_return;
    }
    m_running = false;
    m_savedPath = path;
    Q_EMIT stateChanged();
    // finished is emitted only after the saver has committed the file.
    Q_EMIT finished(path);
}

} // namespace korvane::security
