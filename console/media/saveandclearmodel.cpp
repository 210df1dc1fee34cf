/*
 * Backs the Save & Clear control. It follows the engine's status signal to recompute whether the
 * control is enabled and what its tooltip says, and it builds the confirmation text. A run sets
 * busy, awaits the engine's combined save-and-clear, clears busy, and then reports either the
 * error or a notice whose tone depends on whether anything was left unsaved.
 */
#include "console/media/saveandclearmodel.h"

#include "console/ui/formats.h"

namespace korvane::media {

SaveAndClearModel::SaveAndClearModel(QObject *parent) : QObject(parent) {}

// The old connection is cut first, so status changes from an engine that is no longer used do not
// emit changed. changed fires even when the engine is cleared.
void SaveAndClearModel::setEngine(MediaArchiveSync *engine)
{
    if (m_engine == engine)
        return;
    disconnect(m_connection);
    m_engine = engine;
    if (engine)
        m_connection = connect(engine, &MediaArchiveSync::statusChanged, this, &SaveAndClearModel::changed);
    Q_EMIT changed();
}

// m_busy keeps a second run from starting while one is awaiting the engine.
bool SaveAndClearModel::enabled() const
{
    return m_engine && m_engine->insideDesktopApp() && m_engine->hasFolder() && !m_engine->running() && !m_busy;
}

// A running or busy engine gives no tooltip. Only a missing app context or a missing folder
// explains why the control is disabled.
QString SaveAndClearModel::tooltip() const
{
    if (!m_engine || !m_engine->insideDesktopApp())
        return OutsideTip;
    if (!m_engine->hasFolder())
        return NoFolderTip;
    return {};
}

// Without an engine the "Saves to" value is empty.
QVariantMap SaveAndClearModel::confirmation(const QString &employee) const
{
    const auto fact = [](const QString &label, const QString &value) {
        return QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}};
    };
    return {{QStringLiteral("title"), QStringLiteral("Save & clear %1").arg(employee)},
            {QStringLiteral("facts"),
             QVariantList{fact(QStringLiteral("Saves to"), m_engine ? m_engine->folderText() : QString()),
                          fact(QStringLiteral("Then removes"), QStringLiteral("Only what was saved, from the server"))}},
            {QStringLiteral("explanation"),
             QStringLiteral("Every recording and screenshot of %1 captured until now is first saved into your folder. "
                            "Only the files that were saved are then removed from the server; anything that could not "
                            "be saved stays there.")
                 .arg(employee)},
            {QStringLiteral("confirmLabel"), QStringLiteral("Save & Clear")}};
}

// For example, saved 12 with 2 recordings and 1 screenshot not saved gives the " 3 could not be
// saved yet…" sentence and the "information" tone. Only 0 unsaved gives "success". The freed size
// adds recording and screenshot bytes.
std::pair<QString, QString> SaveAndClearModel::noticeOf(const ClearResult &result, const QString &folder)
{
    QString text = QStringLiteral("Saved %1 file(s) to %2. Removed %3 recording(s) and %4 screenshot(s) from the "
                                  "server (%5 freed).")
                       .arg(format::count(result.saved), folder, format::count(result.recordingsCleared),
                            format::count(result.screenshotsCleared),
                            format::byteSize(double(result.recordingBytes + result.screenshotBytes)));
    const qint64 notSaved = result.recordingsNotSaved + result.screenshotFilesNotSaved;
    if (notSaved > 0) {
        text += QStringLiteral(" %1 could not be saved yet and stay on the server.").arg(format::count(notSaved));
        return {text, QStringLiteral("information")};
    }
    return {text, QStringLiteral("success")};
}

// Ignored when there is no engine or a run is already going.
void SaveAndClearModel::run(const QString &virtualMachineId)
{
    if (!m_engine || m_busy)
        return;
    runSaveAndClear(virtualMachineId);
}

QCoro::Task<> SaveAndClearModel::runSaveAndClear(QString virtualMachineId)
{
    QPointer<SaveAndClearModel> self(this);
    // busy is raised and changed is emitted before the await, so `enabled` reads false during the
    // run.
    m_busy = true;
    Q_EMIT busyChanged();
    Q_EMIT changed();
    const Result<ClearResult> result = co_await m_engine->saveAndClear(virtualMachineId);
    // If the model was destroyed during the await, it returns without touching its members.
    if (!self)
        co_return;
    // busy is cleared before the outcome signals, so their handlers already see the control
    // enabled again.
    m_busy = false;
    Q_EMIT busyChanged();
    Q_EMIT changed();
    if (!result.ok()) {
        Q_EMIT failed(result.error);
        co_return;
    }
    // The engine pointer may have become null during the await, so the folder text is read
    // defensively.
    const auto [notice, tone] = noticeOf(*result.value, m_engine ? m_engine->folderText() : QString());
    Q_EMIT succeeded(notice, tone);
}

} // namespace korvane::media
