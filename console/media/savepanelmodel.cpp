/*
 * Drives the "save to this computer" panel from the engine's status. Each text and tone is
 * recomputed from the server figures, from the server read error and from the panel's own last
 * error, and any engine status change is passed on as changed. shown() refreshes the figures at
 * once and then either reads the autostart setting inside the desktop app or polls on a timer
 * outside it. hidden() stops the polling. Actions record their failures through setError.
 */
#include "console/media/savepanelmodel.h"

#include "console/ui/formats.h"

#include <QLocale>

namespace korvane::media {

namespace {
QString bytes(qint64 value)
{
    return format::byteSize(double(value));
}

// "never" when nothing has been saved yet. Otherwise it gives the local time as an abbreviated
// month, the day and a 24-hour clock in the current locale.
QString lastSavedText(const std::optional<QDateTime> &moment)
{
    if (!moment)
        return QStringLiteral("never");
    return QLocale().toString(moment->toLocalTime(), QStringLiteral("MMM d, HH:mm"));
}
} // namespace

// The timer only runs outside the desktop app, between shown() and hidden(). Each tick asks the
// engine to reread the server status.
SavePanelModel::SavePanelModel(QObject *parent) : QObject(parent)
{
    m_refresh.setInterval(OutsideRefreshMs);
    connect(&m_refresh, &QTimer::timeout, this, [this] {
        if (m_engine)
            m_engine->refreshServerStatus();
    });
}

// Emits engineChanged and changed, so every derived text is reread.
void SavePanelModel::setEngine(MediaArchiveSync *engine)
{
    if (m_engine == engine)
        return;
    disconnect(m_engineConnection);
    m_engine = engine;
    if (engine)
        m_engineConnection = connect(engine, &MediaArchiveSync::statusChanged, this, &SavePanelModel::changed);
    Q_EMIT engineChanged();
    Q_EMIT changed();
}

// Dereferences m_engine without checking it, so callers must check it first. A backlog counts as
// stale once its oldest pending item is older than StaleAfterSeconds by m_now().
bool SavePanelModel::stale() const
{
    const auto &server = m_engine->status().server;
    return server && server->oldestPendingUtc && server->oldestPendingUtc->secsTo(m_now()) > StaleAfterSeconds;
}

// Order matters here. A read error is danger even when older figures exist. No figures at all
// reads as success. A paused intake or a stale backlog is danger. A pending backlog with no folder
// chosen is a warning.
QString SavePanelModel::tone() const
{
    // Figures that could not be read are not an all-clear.
    if (m_engine && !m_engine->status().serverError.isEmpty())
        return QStringLiteral("danger");
    if (!m_engine || !m_engine->status().server)
        return QStringLiteral("success");
    const MediaArchiveStatus &server = *m_engine->status().server;
    if (server.intakePaused || stale())
        return QStringLiteral("danger");
    if (server.pendingRecordings + server.pendingScreenshotFiles > 0 && !m_engine->hasFolder())
        return QStringLiteral("warning");
    return QStringLiteral("success");
}

// The error is placed here only when earlier figures exist. Without them, summaryText shows the
// error instead.
QString SavePanelModel::alertText() const
{
    if (m_engine && !m_engine->status().serverError.isEmpty() && m_engine->status().server)
        return QStringLiteral("%1 The figures below are from the last successful read.")
            .arg(m_engine->status().serverError);
    if (!m_engine || !m_engine->status().server)
        return {};
    const MediaArchiveStatus &server = *m_engine->status().server;
    if (server.intakePaused) {
        return QStringLiteral("The server is low on space (%1 free), so new recordings and screenshots are paused on "
                              "the employee computers. Save and clear to resume.")
            .arg(bytes(server.serverFreeBytes));
    }
    if (stale()) {
        return QStringLiteral("Some recordings or screenshots have waited more than 24 hours to be saved. They stay "
                              "on the server until a computer saves them.");
    }
    return {};
}

QString SavePanelModel::summaryText() const
{
    if (m_engine && !m_engine->status().server && !m_engine->status().serverError.isEmpty())
        return m_engine->status().serverError;
    if (!m_engine || !m_engine->status().server)
        return QStringLiteral("Loading…");
    const MediaArchiveStatus &server = *m_engine->status().server;
    const QLocale locale;
    QString text = QStringLiteral("Waiting to be saved: %1 recordings (%2) and %3 screenshots. Last saved: %4")
                       .arg(format::count(server.pendingRecordings, locale), bytes(server.pendingRecordingBytes),
                            format::count(server.pendingScreenshotFiles, locale), lastSavedText(server.lastSavedUtc));
    // The device is added only when one is named and the name is not empty.
    if (server.lastSavedDevice && !server.lastSavedDevice->isEmpty())
        text += QStringLiteral(" on %1").arg(*server.lastSavedDevice);
    text += u'.';
    // The free-space sentence is left out until a total above 0 is known.
    if (server.serverTotalBytes > 0) {
        text += QStringLiteral(" Server space free: %1 of %2.")
                    .arg(bytes(server.serverFreeBytes), bytes(server.serverTotalBytes));
    }
    text += QStringLiteral(" Saved files are removed from the server 24 hours after they were captured.");
    return text;
}

QString SavePanelModel::folderText() const
{
    if (!insideDesktopApp())
        return OutsideText;
    return m_engine->hasFolder() ? m_engine->folderText() : QStringLiteral("Choose a folder to start saving.");
}

QString SavePanelModel::folderButtonLabel() const
{
    return m_engine && m_engine->hasFolder() ? QStringLiteral("Change folder") : QStringLiteral("Choose folder");
}

QString SavePanelModel::sessionText() const
{
    if (!insideDesktopApp() || m_engine->savedThisSession() < 1)
        return {};
    return QStringLiteral("%1 saved (%2) since the app started")
        .arg(format::count(m_engine->savedThisSession()), bytes(m_engine->savedBytesThisSession()));
}

// The panel's own action error takes precedence over the engine's last error.
QString SavePanelModel::errorText() const
{
    if (!m_error.isEmpty())
        return m_error;
    return m_engine ? m_engine->lastErrorText() : QString();
}

// Byte progress is used when a byte total is known, capped at 1, so 30 MB of 120 MB gives 0.25.
// Otherwise the file ratio is used without a cap.
double SavePanelModel::progress() const
{
    if (!running())
        return 0;
    const PassProgress &p = m_engine->status().progress;
    if (p.bytes > 0)
        return std::min(1.0, double(p.bytesDone) / double(p.bytes));
    return p.files > 0 ? double(p.filesDone) / double(p.files) : 0;
}

QString SavePanelModel::progressText() const
{
    if (!running())
        return {};
    const PassProgress &p = m_engine->status().progress;
    return QStringLiteral("%1 of %2 files · %3 of %4")
        .arg(format::count(p.filesDone), format::count(p.files), bytes(p.bytesDone), bytes(p.bytes));
}

// Skips the signal when the text is unchanged.
void SavePanelModel::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT changed();
}

// The first refresh happens immediately, without waiting for a timer tick.
void SavePanelModel::shown()
{
    if (!m_engine)
        return;
    m_engine->refreshServerStatus();
    if (insideDesktopApp())
        readAutostart();
    else
        m_refresh.start(); // inside the desktop app every pass reads the status
}

// Polling only happens while the panel is visible.
void SavePanelModel::hidden()
{
    m_refresh.stop();
}

// An unreadable state becomes nullopt, which hides the option and makes toggleAutostart do
// nothing.
QCoro::Task<> SavePanelModel::readAutostart()
{
    QPointer<SavePanelModel> self(this);
    const Result<bool> state = co_await m_engine->archive().autostartEnabled();
    if (!self)
        co_return;
    // When the state cannot be read the option is not offered.
    m_autostart = state.ok() ? std::optional<bool>(*state.value) : std::nullopt;
    Q_EMIT changed();
}

// Ignored while a pass is running. An earlier error is cleared before the new attempt.
void SavePanelModel::saveNow()
{
    if (!m_engine || running())
        return;
    setError({});
    runSaveNow();
}

// Only a failure is recorded. The value of a successful pass is not used.
QCoro::Task<> SavePanelModel::runSaveNow()
{
    QPointer<SavePanelModel> self(this);
    const Result<qint64> pass = co_await m_engine->runPass();
    if (self && !pass.ok())
        setError(pass.error);
}

void SavePanelModel::chooseFolder()
{
    if (!m_engine)
        return;
    setError({});
    runChooseFolder();
}

// A failed or refused choice is surfaced as the panel error.
QCoro::Task<> SavePanelModel::runChooseFolder()
{
    QPointer<SavePanelModel> self(this);
    const auto chosen = co_await m_engine->chooseFolder();
    if (self && !chosen.ok())
        setError(chosen.error);
}

// Does nothing while the current state is unknown.
void SavePanelModel::toggleAutostart()
{
    if (!m_engine || !m_autostart)
        return;
    runToggleAutostart(!*m_autostart);
}

QCoro::Task<> SavePanelModel::runToggleAutostart(bool enable)
{
    QPointer<SavePanelModel> self(this);
    const Result<bool> state = co_await m_engine->archive().setAutostart(enable);
    if (!self)
        co_return;
    if (!state.ok()) {
        setError(state.error);
        co_return;
    }
    // Stores the state the archive reports back, not simply the value that was asked for.
    m_autostart = *state.value;
    Q_EMIT changed();
}

} // namespace korvane::media
