/*
 * Keeps the time-limit rules behind two QML views: one computer's limit tab (`TimeLimitsTabModel`)
 * and the every-computer block (`EveryComputerLimitsModel`), both built on `TimeLimitsModel` and
 * its embedded `TimeLimitForm`. `reload()` starts a coroutine `load()` that fetches the subclass's
 * `listPath()` and swaps in the JSON array. Each add, change, remove, restart or give-more-time
 * goes through `runAction()`, which allows one action at a time under `m_busyKey` and reloads the
 * list when the answer arrives. `m_generation` is bumped by `resetList()`, so that every request
 * still in flight from before is ignored when it returns.
 */
#include "console/workstations/timelimitsmodel.h"

#include "console/net/jsonreader.h"

#include <QJsonDocument>
#include <QUrl>

namespace korvane {

using namespace workstations;

namespace {

// Percent-encodes every reserved character, so an id holding "/" or "?" still fills exactly one
// path segment.
QString encoded(const QString &id)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

QString ruleIdOf(const QJsonObject &rule)
{
    // Going through QVariant turns a numeric id into its decimal text as well, so numeric and
    // string ids compare the same way.
    return rule.value(QStringLiteral("id")).toVariant().toString();
}

bool isEveryComputer(const QJsonObject &rule)
{
    const QJsonValue vm = rule.value(QStringLiteral("virtualMachineId"));
    // A value that is not a string also gives an empty `toString()`, so any non-string
    // `virtualMachineId` counts as every computer too.
    return vm.isNull() || vm.isUndefined() || vm.toString().isEmpty();
}

QString boundedRuleText(const QJsonObject &rule)
{
    // Works on a copy so the stored rule keeps its full target and label; only the name built by
    // `limitName` sees the values passed through `boundedText` with limits of 200 and 100.
    QJsonObject shown = rule;
    shown.insert(QStringLiteral("target"), boundedText(rule.value(QStringLiteral("target")).toString(), 200));
    shown.insert(QStringLiteral("label"), boundedText(rule.value(QStringLiteral("label")).toString(), 100));
    return limitName(shown);
}

} // namespace

// The form.

void TimeLimitForm::setKind(const QString &kind)
{
    // Choosing the kind that is already set returns here, so the target and label typed for it are
    // not wiped.
    if (m_values.kind == kind)
        return;
    m_values.kind = kind;
    // Another kind: what was typed for the other one does not fit.
    m_values.target.clear();
    m_values.label.clear();
    Q_EMIT valuesChanged();
}

void TimeLimitForm::setTarget(const QString &target)
{
    if (m_values.target == target)
        return;
    m_values.target = target;
    Q_EMIT valuesChanged();
}

void TimeLimitForm::setLabel(const QString &label)
{
    if (m_values.label == label)
        return;
    m_values.label = label;
    Q_EMIT valuesChanged();
}

void TimeLimitForm::setMinutes(const QString &minutes)
{
    if (m_values.minutes == minutes)
        return;
    m_values.minutes = minutes;
    Q_EMIT valuesChanged();
}

void TimeLimitForm::setRepeat(const QString &repeat)
{
    if (m_values.repeat == repeat)
        return;
    m_values.repeat = repeat;
    Q_EMIT valuesChanged();
}

QVariantList TimeLimitForm::presets() const
{
    QVariantList list;
    // `chosen` marks the chip whose target equals the form's current target, whether it was typed
    // or picked.
    for (const LimitPreset &p : limitPresets(m_values.kind)) {
        list.append(QVariantMap{{QStringLiteral("label"), p.label},
                                {QStringLiteral("target"), p.target},
                                {QStringLiteral("chosen"), m_values.target == p.target}});
    }
    return list;
}

QString TimeLimitForm::helpText() const
{
    // Only the exact string "Once" gets the one-time text; any other repeat value, an empty one
    // included, reads as daily.
    const QString first = m_values.repeat == QLatin1String("Once")
                              ? QStringLiteral("Once the time is used, it stays blocked until you restart the limit or give more time.")
                              : QStringLiteral("The time comes back every day at midnight (US Eastern).");
    return first + QStringLiteral(" Only time it is in front of the employee, with the computer in use, counts.");
}

void TimeLimitForm::choosePreset(int index)
{
    const QList<LimitPreset> &presets = limitPresets(m_values.kind);
    // An index outside the presets of the current kind is ignored without a signal.
    if (index < 0 || index >= presets.size())
        return;
    m_values.target = presets.at(index).target;
    m_values.label = presets.at(index).label;
    Q_EMIT valuesChanged();
}

void TimeLimitForm::openNew(const QString &title)
{
    // A default `LimitForm` plus an empty rule id makes `changing()` false, so `submitForm()` will
    // POST a new rule.
    m_values = LimitForm();
    m_ruleId.clear();
    m_version = 0;
    m_title = title;
    m_open = true;
    Q_EMIT valuesChanged();
    Q_EMIT openChanged();
}

void TimeLimitForm::openChange(const QString &title, const QJsonObject &rule)
{
    m_values = limitFormOf(rule);
    m_ruleId = ruleIdOf(rule);
    // The version goes back with the PUT. `toInt()` gives 0 when the rule has no version.
    m_version = rule.value(QStringLiteral("version")).toInt();
    m_title = title;
    m_open = true;
    Q_EMIT valuesChanged();
    Q_EMIT openChanged();
}

void TimeLimitForm::close()
{
    // Closing a form that is already closed emits nothing, so `resetList()` and `action()` can
    // call this at any time.
    if (!m_open)
        return;
    m_open = false;
    Q_EMIT openChanged();
}

// The shared list.

TimeLimitsModel::TimeLimitsModel(QObject *parent) : QObject(parent) {}

void TimeLimitsModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // A list that was shown before an API was set loads now. One already loaded is left as it is.
    if (m_active && !m_loaded)
        reload();
}

void TimeLimitsModel::setActive(bool active)
{
    if (m_active == active)
        return;
    m_active = active;
    Q_EMIT activeChanged();
    // The hook runs before the first load, so the tab's timer state already matches `active` when
    // that load starts.
    activeChangedHook();
    if (active && !m_loaded)
        reload();
}

void TimeLimitsModel::resetList()
{
    // Any load or action still awaiting its answer carries the old generation and is dropped when
    // it returns. Clearing `m_busyKey` here stands in for the clear that such a dropped action
    // will never do.
    ++m_generation;
    m_loaded = false;
    m_items = {};
    m_busyKey.clear();
    m_form.close();
    Q_EMIT listChanged();
    Q_EMIT busyKeyChanged();
    setError({});
}

void TimeLimitsModel::setError(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    Q_EMIT errorTextChanged();
}

void TimeLimitsModel::reload()
{
    // When `ready()` is false (no API, or on the tab no computer), nothing is sent. The load task
    // is started and not waited for.
    if (ready())
        load(m_generation);
}

QCoro::Task<> TimeLimitsModel::load(quint64 generation)
{
    // The model can be destroyed during the `co_await`, so `self` is checked before any member is
    // touched.
    QPointer<TimeLimitsModel> self(this);
    // Each load takes a new serial. When two reloads overlap, only the one sent last can set the
    // list, even if the older answer arrives later.
    const quint64 serial = ++m_loadSerial;
    const QString path = listPath();
    const ApiResponse answer = co_await m_api->apiRequest(path);
    // Only the latest load counts.
    if (!self || generation != m_generation || serial != m_loadSerial)
        co_return;
    // A failed read keeps the items from the previous good load on screen and only changes the
    // error line.
    const JsonRead<QJsonArray> items = readArray(answer, listFallback());
    if (!items.ok()) {
        setError(items.error.message);
        if (!m_loaded) {
            // Nothing to show but the failure.
            m_loaded = true;
            Q_EMIT listChanged();
        }
        co_return;
    }
    m_items = *items.value;
    m_loaded = true;
    Q_EMIT listChanged();
}

QJsonObject TimeLimitsModel::ruleById(const QString &ruleId) const
{
    // Searches through the subclass's `rulesOf()`, so the tab searches the `rule` inside each
    // status and the every-computer model searches the rules themselves. An unknown id gives an
    // empty object.
    for (const QJsonObject &rule : rulesOf(m_items)) {
        if (ruleIdOf(rule) == ruleId)
            return rule;
    }
    return {};
}

void TimeLimitsModel::openNewForm()
{
    setError({});
    m_form.openNew(newFormTitle());
}

void TimeLimitsModel::openChangeForm(const QString &ruleId)
{
    const QJsonObject rule = ruleById(ruleId);
    // An id that is no longer in the list, for example after a reload removed it, opens nothing.
    if (rule.isEmpty())
        return;
    setError({});
    m_form.openChange(QStringLiteral("Change the limit on %1").arg(boundedRuleText(rule)), rule);
}

void TimeLimitsModel::cancelForm()
{
    // While a submit is in flight the form stays open, so its answer can still close it or show
    // the error against it.
    if (m_busyKey == QLatin1String("form"))
        return;
    m_form.close();
}

void TimeLimitsModel::submitForm()
{
    // One action at a time across the whole model: while a card action runs, submitting does
    // nothing.
    if (!m_form.isOpen() || !m_busyKey.isEmpty())
        return;
    // A check that fails never reaches the server. Its message is shown and the form stays open as
    // typed.
    const LimitRequest request = limitRequestOf(m_form.values(), scopeVmId());
    if (!request.ok()) {
        setError(request.error);
        return;
    }
    QJsonObject body = request.body;
    if (m_form.changing()) {
        body.insert(QStringLiteral("version"), m_form.version());
        // A rule keeps its own scope: an every-computer rule seen on a computer stays one.
        runAction(QStringLiteral("form"), "PUT", QStringLiteral("/api/timed-access/rules/") + encoded(m_form.ruleId()),
                  body, SaveFallback, true);
    } else {
        runAction(QStringLiteral("form"), "POST", QStringLiteral("/api/timed-access/rules"), body, AddFallback, true);
    }
}

void TimeLimitsModel::removeRule(const QString &ruleId)
{
    // A remove or restart leaves any open form alone. The rule id serves as the busy key, so only
    // that card shows as running.
    runAction(ruleId, "DELETE", QStringLiteral("/api/timed-access/rules/") + encoded(ruleId), std::nullopt,
              RemoveFallback);
}

void TimeLimitsModel::restartRule(const QString &ruleId)
{
    runAction(ruleId, "POST", QStringLiteral("/api/timed-access/rules/") + encoded(ruleId) + QStringLiteral("/restart"),
              std::nullopt, RestartFallback);
}

void TimeLimitsModel::runAction(const QString &key, QByteArray method, const QString &path,
                                std::optional<QJsonObject> body, const QString &fallback, bool closesForm)
{
    // An empty key is refused because an empty `m_busyKey` means idle, and that key could never
    // mark the action as busy.
    if (!m_api || !m_busyKey.isEmpty() || key.isEmpty())
        return;
    m_busyKey = key;
    Q_EMIT busyKeyChanged();
    setError({});
    // The coroutine carries the generation of this moment, so a `resetList()` before the answer
    // makes the answer count for nothing.
    action(m_generation, key, std::move(method), path, std::move(body), fallback, closesForm);
}

QCoro::Task<> TimeLimitsModel::action(quint64 generation, QString, QByteArray method, QString path,
                                      std::optional<QJsonObject> body, QString fallback, bool closesForm)
{
    // Unlike `load()` there is no serial. At most one action can be in flight, because
    // `runAction()` refuses while `m_busyKey` is set.
    QPointer<TimeLimitsModel> self(this);
    RequestOptions options;
    options.method = std::move(method);
    if (body)
        options.body = QJsonDocument(*body).toJson(QJsonDocument::Compact);
    const ApiResponse answer = co_await m_api->apiRequest(path, options);
    // Returning early on a stale generation leaves `m_busyKey` untouched, since `resetList()`
    // already cleared it for the new list.
    if (!self || generation != m_generation)
        co_return;
    m_busyKey.clear();
    Q_EMIT busyKeyChanged();
    if (answer.ok()) {
        if (closesForm)
            m_form.close();
    } else {
        // `readObject` is used here only to turn the failed answer into a message, with `fallback`
        // as the default text.
        setError(readObject(answer, fallback).error.message);
    }
    // After a refusal too: a stale change then shows the rule as the server now has it.
    reload();
}

// The computer's tab.

TimeLimitsTabModel::TimeLimitsTabModel(QObject *parent) : TimeLimitsModel(parent)
{
    // Each tick calls `reload()`, which still checks `ready()`, so ticks before a computer is
    // chosen send nothing.
    m_timer.setInterval(RefreshMs);
    connect(&m_timer, &QTimer::timeout, this, &TimeLimitsModel::reload);
}

void TimeLimitsTabModel::setVmId(const QString &id)
{
    if (m_vmId == id)
        return;
    m_vmId = id;
    // The old computer's cards, busy mark, open form and error are cleared before `vmIdChanged`,
    // so views never pair the new id with old data.
    resetList();
    Q_EMIT vmIdChanged();
    if (active())
        reload();
}

void TimeLimitsTabModel::activeChangedHook()
{
    // Periodic reloads run only while the tab is shown.
    if (active())
        m_timer.start();
    else
        m_timer.stop();
}

QString TimeLimitsTabModel::listPath() const
{
    // For example, a vmId of "a b" gives "/api/vms/a%20b/timed-access".
    return QStringLiteral("/api/vms/") + encoded(m_vmId) + QStringLiteral("/timed-access");
}

QList<QJsonObject> TimeLimitsTabModel::rulesOf(const QJsonArray &items) const
{
    QList<QJsonObject> rules;
    for (const QJsonValue &value : items)
        rules.append(value.toObject().value(QStringLiteral("rule")).toObject());
    return rules;
}

void TimeLimitsTabModel::giveMoreTime(const QString &ruleId, int minutes)
{
    // Both ids are percent-encoded into the computer-specific path. The open form is left alone.
    runAction(ruleId, "POST",
              QStringLiteral("/api/vms/") + encoded(m_vmId) + QStringLiteral("/timed-access/") + encoded(ruleId) +
                  QStringLiteral("/add-time"),
              QJsonObject{{QStringLiteral("minutes"), minutes}}, AddTimeFallback);
}

QVariantList TimeLimitsTabModel::cards() const
{
    QVariantList list;
    for (const QJsonValue &value : items()) {
        const QJsonObject status = value.toObject();
        const QJsonObject rule = status.value(QStringLiteral("rule")).toObject();
        // A rule without `enabled` counts as on.
        const bool enabled = rule.value(QStringLiteral("enabled")).toBool(true);
        const bool exhausted = status.value(QStringLiteral("exhausted")).toBool();
        const double allowance = status.value(QStringLiteral("allowanceSeconds")).toDouble();
        const double used = status.value(QStringLiteral("secondsUsed")).toDouble();
        const double remaining = status.value(QStringLiteral("remainingSeconds")).toDouble();
        const double percent = usedPercent(used, allowance);
        const bool daily = rule.value(QStringLiteral("repeat")).toString() != QLatin1String("Once");
        // A rule scoped to another computer is not `own` either, even though it shows on this tab.
        const bool own = !isEveryComputer(rule) && rule.value(QStringLiteral("virtualMachineId")).toString() == m_vmId;
        QString usedText = QStringLiteral("%1 used of %2").arg(limitDuration(used), limitDuration(allowance));
        const QString periodEnd = status.value(QStringLiteral("periodEndsUtc")).toString();
        // Only daily limits get a reset note, and only when the server sent a period end and
        // `resetsText` turns it into text.
        if (daily && !periodEnd.isEmpty()) {
            const QString resets = resetsText(periodEnd);
            if (!resets.isEmpty())
                usedText += QStringLiteral(" · ") + resets;
        }
        list.append(QVariantMap{
            {QStringLiteral("ruleId"), ruleIdOf(rule)},
            {QStringLiteral("name"), boundedRuleText(rule)},
            {QStringLiteral("target"), boundedText(rule.value(QStringLiteral("target")).toString(), 200)},
            {QStringLiteral("kind"), rule.value(QStringLiteral("kind")).toString()},
            {QStringLiteral("repeatText"), daily ? QStringLiteral("every day") : QStringLiteral("one time")},
            {QStringLiteral("allComputers"), isEveryComputer(rule)},
            {QStringLiteral("off"), !enabled},
            {QStringLiteral("exhausted"), exhausted},
            {QStringLiteral("stateText"), exhausted ? QStringLiteral("Used up — blocked")
                                                    : limitDuration(remaining) + QStringLiteral(" left")},
            {QStringLiteral("percent"), percent},
            {QStringLiteral("tone"), limitTone(enabled, exhausted, percent)},
            {QStringLiteral("usedText"), usedText},
            {QStringLiteral("own"), own},
            {QStringLiteral("canRestart"), own && !daily},
        });
    }
    return list;
}

// The every-computer block.

QList<QJsonObject> EveryComputerLimitsModel::rulesOf(const QJsonArray &items) const
{
    QList<QJsonObject> rules;
    for (const QJsonValue &value : items) {
        // The rules list holds every rule, so those bound to a workstation are filtered out here.
        if (isEveryComputer(value.toObject()))
            rules.append(value.toObject());
    }
    return rules;
}

QVariantList EveryComputerLimitsModel::lines() const
{
    QVariantList list;
    for (const QJsonObject &rule : rulesOf(items())) {
        const bool daily = rule.value(QStringLiteral("repeat")).toString() != QLatin1String("Once");
        // The allowance arrives in minutes and `limitDuration` takes seconds, so 90 minutes is
        // passed as 5400.
        const QString allowance = limitDuration(rule.value(QStringLiteral("allowanceMinutes")).toDouble() * 60);
        list.append(QVariantMap{
            {QStringLiteral("ruleId"), ruleIdOf(rule)},
            {QStringLiteral("name"), boundedRuleText(rule)},
            {QStringLiteral("target"), boundedText(rule.value(QStringLiteral("target")).toString(), 200)},
            {QStringLiteral("kind"), rule.value(QStringLiteral("kind")).toString()},
            {QStringLiteral("allowanceText"),
             allowance + (daily ? QStringLiteral(" every day") : QStringLiteral(" one time"))},
            {QStringLiteral("off"), !rule.value(QStringLiteral("enabled")).toBool(true)},
            {QStringLiteral("canRestart"), !daily},
        });
    }
    return list;
}

} // namespace korvane
