/*
 * Loads the retention overview and edits one kind's policy on top of it. RetentionOverviewModel
 * starts a read once QML has finished creating it, it is active and it has an API client. Any
 * number of RetentionEditor objects listen to its changed signal. An editor keeps a copy of the
 * stored policy next to the user's edits. Saving PUTs the edits; a 409 answer that carries an
 * impact opens a confirmation, and confirm re-sends the same hours with immediate deletion
 * allowed. Success reloads the overview, which refreshes the editor. Each class has a generation
 * counter that discards answers a newer request has replaced.
 */
#include "console/retention/retention.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"
#include "console/ui/formats.h"

#include <QJsonDocument>

namespace korvane::retention {

RetentionOverviewModel::RetentionOverviewModel(QObject *parent) : QObject(parent) {}

// Reloads only after componentComplete and while active, so properties set in any order during QML
// creation lead to a single read, started from componentComplete.
void RetentionOverviewModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    if (m_complete && m_active)
        reload();
}

// Turning inactive does not stop a read already running; its answer is still applied when it
// arrives.
void RetentionOverviewModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    if (m_active && m_complete)
        reload();
}

// This is the first point at which a read may start; an inactive model waits for setActive(true).
void RetentionOverviewModel::componentComplete()
{
    m_complete = true;
    if (m_active)
        reload();
}

QString RetentionOverviewModel::recordingsBadge() const
{
    // Shows the placeholder before the first load and again after a failed one, because a failure
    // resets m_overview.
    return m_overview ? retentionBadgeText(m_overview->recordings) : QStringLiteral("Retention…");
}

QString RetentionOverviewModel::screenshotsBadge() const
{
    return m_overview ? retentionBadgeText(m_overview->screenshots) : QStringLiteral("Retention…");
}

// The match is case-sensitive, so "Recordings" or any other name gives nothing even after a load.
std::optional<RetentionKindState> RetentionOverviewModel::kindState(const QString &kind) const
{
    if (!m_overview)
        return std::nullopt;
    if (kind == QStringLiteral("recordings"))
        return m_overview->recordings;
    if (kind == QStringLiteral("screenshots"))
        return m_overview->screenshots;
    return std::nullopt;
}

// Without an API client nothing changes, not even the loading flag. Raising the generation makes
// any read still in flight drop its answer.
void RetentionOverviewModel::reload()
{
    if (!m_api)
        return;
    m_loading = true;
    Q_EMIT changed();
    load(++m_generation);
}

QCoro::Task<> RetentionOverviewModel::load(quint64 generation)
{
    // The QPointer catches deletion of the model during the await. The generation check drops
    // answers that a later reload has replaced; that reload has already set m_loading again.
    QPointer<RetentionOverviewModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(Path);
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    const auto read = readObject(response, Fallback,
                                 {QStringLiteral("recordings"), QStringLiteral("screenshots"),
                                  QStringLiteral("recordingStorage"), QStringLiteral("screenshotStorage"),
                                  QStringLiteral("sweepIntervalMinutes")});
    std::optional<RetentionOverview> overview;
    if (read.ok())
        overview = retentionOverviewFrom(*read.value);
    // A failed request and an answer that retentionOverviewFrom rejects both clear the overview. A
    // readable but incomplete answer shows Fallback; a failed read shows its own message.
    if (overview) {
        m_overview = overview;
        m_errorText.clear();
    } else {
        m_overview.reset();
        m_errorText = read.ok() ? Fallback : read.error.message;
    }
    // One signal covers loading, loaded, the error and every text derived from the overview.
    Q_EMIT changed();
}

RetentionEditor::RetentionEditor(QObject *parent) : QObject(parent) {}

// No request follows from this; the client is used only by save and confirm.
void RetentionEditor::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

// The old connection is cut first, so a replaced overview can no longer rebuild this editor. Its
// changed signal rebuilds without force, which keeps the user's edits unless the stored policy
// really changed; a new overview forces a reset.
void RetentionEditor::setOverview(RetentionOverviewModel *overview)
{
    if (m_overview == overview)
        return;
    disconnect(m_connection);
    m_overview = overview;
    if (overview)
        m_connection = connect(overview, &RetentionOverviewModel::changed, this, [this] { rebuild(false); });
    Q_EMIT overviewChanged();
    rebuild(true);
}

// The edits belong to the previous kind's policy, so they are forced back to the new kind's stored
// values.
void RetentionEditor::setKind(const QString &kind)
{
    if (m_kind == kind)
        return;
    m_kind = kind;
    Q_EMIT overviewChanged();
    rebuild(true);
}

// With no state (no overview, not loaded yet, or an unknown kind), only a forced rebuild clears
// m_stored, which makes canSave false. A failed reload therefore keeps the earlier copy and the
// user's edits.
void RetentionEditor::rebuild(bool force)
{
    const auto state = m_overview ? m_overview->kindState(m_kind) : std::nullopt;
    if (!state) {
        if (force) {
            m_stored.reset();
            Q_EMIT stateChanged();
        }
        return;
    }
    const RetentionPolicyState &p = state->policy;
    // isDefault is left out of the comparison, but m_stored is still replaced below, so canSave
    // sees the new flag.
    const bool same = m_stored && m_stored->updatedUtc == p.updatedUtc && m_stored->hours == p.hours &&
                      m_stored->enabled == p.enabled;
    m_stored = p;
    // Example: another save changes the stored hours from 168 to 720. The editor then switches to
    // preset 5, and a pending impact is dropped because it was worked out for the old values.
    if (force || !same) {
        // The editor follows the stored values whenever they change; a shown notice stays.
        m_enabled = p.enabled;
        m_choice = initialChoice(p.hours);
        m_impact.reset();
    }
    Q_EMIT stateChanged();
}

// Every edit clears a pending impact, so a confirmation always belongs to the values that are
// shown.
void RetentionEditor::setEnabled(bool on)
{
    if (m_enabled == on)
        return;
    m_enabled = on;
    m_impact.reset();
    Q_EMIT stateChanged();
}

void RetentionEditor::setPresetIndex(int index)
{
    // Accepts only -1 for custom or a valid preset index; anything else is ignored.
    if (index < -1 || index >= periodPresets().size() || m_choice.presetIndex == index)
        return;
    // Example: preset 3 (168 hours) becomes custom with customDays true and customNumber 7. Only
    // the custom fields are taken from initialChoice; its presetIndex is not used.
    if (index == -1 && m_choice.presetIndex >= 0) {
        // "Custom…" starts from the preset that was chosen.
        const int hours = periodPresets().at(m_choice.presetIndex).hours;
        const PeriodChoice custom = initialChoice(hours);
        m_choice.customDays = custom.customDays;
        m_choice.customNumber = custom.customNumber;
    }
    m_choice.presetIndex = index;
    m_impact.reset();
    Q_EMIT stateChanged();
}

void RetentionEditor::setCustomNumber(double number)
{
    if (m_choice.customNumber == number)
        return;
    m_choice.customNumber = number;
    m_impact.reset();
    Q_EMIT stateChanged();
}

void RetentionEditor::setCustomDays(bool days)
{
    if (m_choice.customDays == days)
        return;
    m_choice.customDays = days;
    m_impact.reset();
    Q_EMIT stateChanged();
}

// Needs a stored policy, no save in progress and a period that resolves. When the stored policy is
// the default, saving is allowed even with unchanged values.
bool RetentionEditor::canSave() const
{
    const auto hours = chosenHours(m_choice);
    if (!m_stored || m_saving || !hours)
        return false;
    return m_stored->isDefault || m_enabled != m_stored->enabled || *hours != m_stored->hours;
}

// "Custom…" sits at position periodPresets().size() in this list, while presetIndex uses -1 for
// it.
QStringList RetentionEditor::presetLabels() const
{
    QStringList labels;
    for (const PeriodPreset &p : periodPresets())
        labels << p.label;
    return labels << QStringLiteral("Custom…");
}

QString RetentionEditor::header() const
{
    const auto state = m_overview ? m_overview->kindState(m_kind) : std::nullopt;
    if (!state)
        return {};
    return QStringLiteral("%1 stored · %2").arg(format::count(state->count), format::byteSize(double(state->bytes)));
}

QString RetentionEditor::statusLine() const
{
    const auto state = m_overview ? m_overview->kindState(m_kind) : std::nullopt;
    // The overview is needed as well as the kind, because the sweep interval lives on it.
    if (!state || !m_overview->overview())
        return {};
    return retentionStatusLine(*state, m_overview->overview()->sweepIntervalMinutes);
}

QString RetentionEditor::impactCount() const
{
    return m_impact ? QStringLiteral("%1 %2").arg(format::count(m_impact->eligibleCount), kindName()) : QString();
}

// The text starts with " (" so that it follows impactCount. It uses m_impactHours, the period that
// produced the impact. The first arg fills %1 to %3 and the second fills %4.
QString RetentionEditor::impactText() const
{
    if (!m_impact || !m_overview || !m_overview->overview())
        return {};
    return QStringLiteral(" (%1%2) are already older than %3. They will be permanently deleted by the next cleanup, "
                          "within %4 minutes of saving.")
        .arg(m_impact->bytesEstimated ? QStringLiteral("about ") : QString(),
             format::byteSize(double(m_impact->eligibleBytes)), periodText(m_impactHours))
        .arg(m_overview->overview()->sweepIntervalMinutes);
}

QString RetentionEditor::confirmLabel() const
{
    return m_impact ? QStringLiteral("Save and delete %1").arg(format::count(m_impact->eligibleCount)) : QString();
}

void RetentionEditor::setNotice(const QString &text, const QString &tone)
{
    m_noticeText = text;
    m_noticeTone = tone;
    Q_EMIT noticeChanged();
}

// The first attempt is sent without confirmation, so the server can answer 409 with what the
// change would delete.
void RetentionEditor::save()
{
    if (!m_api || !canSave())
        return;
    m_saving = true;
    Q_EMIT stateChanged();
    send(false, ++m_generation);
}

// Only the confirmation closes; the edits stay as they are.
void RetentionEditor::keep()
{
    if (!m_impact)
        return;
    m_impact.reset();
    Q_EMIT stateChanged();
}

// canSave is not checked again here; a pending impact from a save is enough.
void RetentionEditor::confirm()
{
    if (!m_api || !m_impact || m_saving)
        return;
    m_saving = true;
    Q_EMIT stateChanged();
    send(true, ++m_generation);
}

// Hours, enabled and kind are copied before the await, so edits made during the request do not
// change the body or the notice. save calls this only after canSave, which requires a valid
// period.
QCoro::Task<> RetentionEditor::send(bool confirmImmediateDeletion, quint64 generation)
{
    QPointer<RetentionEditor> self(this);
    const int hours = confirmImmediateDeletion ? m_impactHours : chosenHours(m_choice).value_or(0);
    const bool enabled = m_enabled;
    const QString kind = m_kind;
    RequestOptions options;
    options.method = QByteArrayLiteral("PUT");
    options.body = QJsonDocument(QJsonObject{{QStringLiteral("enabled"), enabled},
                                             {QStringLiteral("hours"), hours},
                                             {QStringLiteral("confirmImmediateDeletion"), confirmImmediateDeletion}})
                       .toJson(QJsonDocument::Compact);
    const QString path = QStringLiteral("/api/data-retention/") + kind;
    const ApiResponse response = co_await m_api->apiRequest(path, options);
    if (!self || generation != m_generation)
        co_return;
    m_saving = false;
    if (response.ok()) {
        m_impact.reset();
        // "recordings" becomes "Recordings"; the message for disabled deletion uses the kind in
        // lower case.
        const QString capitalised = kind.left(1).toUpper() + kind.mid(1);
        setNotice(enabled ? QStringLiteral("Saved. %1 older than %2 are removed from the server once an admin computer "
                                           "has saved them.")
                                .arg(capitalised, periodText(hours))
                          : QStringLiteral("Saved. Automatic deletion of %1 is off.").arg(kind),
                  QStringLiteral("success"));
        Q_EMIT stateChanged();
        // The reload's changed signal rebuilds without force, so the editor takes on the saved
        // values while the notice stays.
        if (m_overview)
            m_overview->reload();
        co_return;
    }
    if (response.reached() && response.status == 409) {
        // Only a conflict that says what it would delete can be confirmed; anything else is an error.
        if (const auto impact = retentionImpactFrom(response.body)) {
            m_impact = impact;
            // Stored so that confirm re-sends exactly the hours this impact was worked out for.
            m_impactHours = hours;
            setNotice(QString(), QString());
            Q_EMIT stateChanged();
            co_return;
        }
    }
    // Any other failure, including a 409 without a readable impact, drops a pending confirmation.
    m_impact.reset();
    setNotice(readErrorMessage(response, SaveFallback), QStringLiteral("error"));
    Q_EMIT stateChanged();
}

} // namespace korvane::retention
