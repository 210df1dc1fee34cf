/*
 * Implements the shared load and save state of the policy editors. reload and save set the flags,
 * emit stateChanged and call the subclass hooks, which report back through finishLoad, finishSave
 * or failSave. Each reload advances m_generation, so a subclass can use isCurrent to tell which
 * answers belong to an earlier load.
 */
#include "console/policies/recordeditor.h"

namespace korvane::policies {

RecordEditor::RecordEditor(QObject *parent) : QObject(parent) {}

void RecordEditor::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // Before completion nothing loads, because componentComplete performs the first reload.
    if (m_complete)
        reload();
}

void RecordEditor::componentComplete()
{
    m_complete = true;
    reload();
}

void RecordEditor::scopeChanged()
{
    if (m_complete)
        reload();
}

void RecordEditor::reload()
{
    // The counter is advanced before anything starts, so answers carrying the previous number fail
    // isCurrent.
    const quint64 generation = ++m_generation;
    clearRecord();
    m_errorText.clear();
    m_saveError.clear();
    m_saved = false;
    m_saving = false;
    // When there is nothing to read, loading stays false and no load starts.
    m_loading = canLoad();
    Q_EMIT stateChanged();
    if (m_loading)
        startLoad(generation);
}

void RecordEditor::finishLoad(const QString &error)
{
    m_loading = false;
    m_errorText = error;
    Q_EMIT stateChanged();
}

void RecordEditor::save()
{
    if (!m_api || m_saving || !readyToSave())
        return;
    m_saving = true;
    m_saveError.clear();
    Q_EMIT stateChanged();
    startSave(m_generation);
}

void RecordEditor::finishSave(bool saved)
{
    m_saving = false;
    m_saved = saved;
    Q_EMIT stateChanged();
}

void RecordEditor::failSave(const QString &message)
{
    m_saving = false;
    m_saveError = message;
    Q_EMIT stateChanged();
}

void RecordEditor::edited()
{
    m_saved = false;
    Q_EMIT stateChanged();
}

void RecordEditor::clearSaveMarks()
{
    m_saved = false;
    m_saveError.clear();
    Q_EMIT stateChanged();
}

} // namespace korvane::policies
