/*
 * Loads the security posture with one API request and turns it into display text for QML: a
 * figures line, a sentence counting the controls not enforced, a read-at time, and a list of
 * controls with their chips and facts. load clears every shown value and starts run with a new
 * generation number. run drops its answer when a later load has started or the model is gone. A
 * failed or malformed answer sets only the error text.
 */
#include "console/security/posturemodel.h"

#include "console/net/errorbody.h"
#include "console/net/jsonreader.h"

#include <QJsonArray>

namespace korvane::security {

Chip controlStateChip(const QString &state)
{
    if (state == QStringLiteral("Enforced"))
        return {QStringLiteral("ENFORCED"), QStringLiteral("green"), {}};
    if (state == QStringLiteral("Partial"))
        return {QStringLiteral("PARTIAL"), QStringLiteral("amber"), {}};
    if (state == QStringLiteral("NotImplemented"))
        return {QStringLiteral("NOT IMPLEMENTED"), QStringLiteral("red"), {}};
    return {QStringLiteral("UNVERIFIED"), QStringLiteral("grey"), {}};
}

QString postureSentence(const QJsonArray &controls)
{
    // Every state other than "Enforced" counts here, including a missing one. For example,
    // controls in the states Enforced, Partial and none give 2.
    int notEnforced = 0;
    for (const QJsonValue &c : controls)
        notEnforced += c.toObject().value(QLatin1String("state")).toString() != QStringLiteral("Enforced");
    if (notEnforced == 0)
        return QStringLiteral("Every control below is implemented and verified.");
    if (notEnforced == 1)
        return QStringLiteral("1 control is partial, absent or unverified. Each one is named below.");
    return QStringLiteral("%1 controls are partial, absent or unverified. Each one is named below.").arg(notEnforced);
}

PostureModel::PostureModel(QObject *parent) : QObject(parent) {}

void PostureModel::setApi(ApiClient *api)
{
    if (api == m_api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
}

void PostureModel::load()
{
    if (!m_api)
        return;
    m_loading = true;
    m_loaded = false;
    m_error.clear();
    m_controls.clear();
    m_figures.clear();
    m_sentence.clear();
    m_readAt.clear();
    Q_EMIT changed();
    // Raising the generation makes any run still waiting on an older request discard its answer.
    run(++m_generation);
}

QCoro::Task<> PostureModel::run(quint64 generation)
{
    // The QPointer detects that the model was destroyed while the request was pending, before any
    // member is touched.
    QPointer<PostureModel> self(this);
    const ApiResponse response = co_await m_api->apiRequest(QStringLiteral("/api/security/posture"));
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    const JsonRead<QJsonObject> read =
        readObject(response, Fallback, {QStringLiteral("enforcedCount"), QStringLiteral("totalCount"),
                                        QStringLiteral("controls")});
    const QJsonArray controls = read.ok() ? read.value->value(QLatin1String("controls")).toArray() : QJsonArray();
    // readObject checks that the three keys are present, but controls must also be an array. A
    // non-array gives the Fallback message rather than an empty list shown as loaded.
    if (!read.ok() || !read.value->value(QLatin1String("controls")).isArray()) {
        m_error = read.ok() ? Fallback : read.error.message;
        Q_EMIT changed();
        co_return;
    }
    const QJsonObject posture = *read.value;
    // For example, enforcedCount 7 and totalCount 9 give "7 / 9".
    m_figures = QStringLiteral("%1 / %2")
                    .arg(posture.value(QLatin1String("enforcedCount")).toInteger())
                    .arg(posture.value(QLatin1String("totalCount")).toInteger());
    m_sentence = postureSentence(controls);
    const QString generated = posture.value(QLatin1String("generatedUtc")).toString();
    // A missing generatedUtc shows a dash. An unreadable one shows as it came, through
    // localDateTime.
    m_readAt = QStringLiteral("Read from the API at ") +
               (generated.isEmpty() ? QStringLiteral("—") : localDateTime(generated));
    for (const QJsonValue &value : controls) {
        const QJsonObject c = value.toObject();
        const QString state = c.value(QLatin1String("state")).toString();
        const Chip chip = controlStateChip(state);
        QVariantList facts;
        for (const QJsonValue &f : c.value(QLatin1String("facts")).toArray()) {
            const QJsonObject fact = f.toObject();
            const QJsonValue ok = fact.value(QLatin1String("ok"));
            facts.append(QVariantMap{
                {QStringLiteral("label"), fact.value(QLatin1String("label")).toString()},
                {QStringLiteral("value"), fact.value(QLatin1String("value")).toString()},
                {QStringLiteral("tone"), !ok.isBool() ? QStringLiteral("unknown")
                                         : ok.toBool() ? QStringLiteral("normal")
                                                       : QStringLiteral("bad")},
            });
        }
        m_controls.append(QVariantMap{
            {QStringLiteral("key"), c.value(QLatin1String("key")).toString()},
            {QStringLiteral("label"), c.value(QLatin1String("label")).toString()},
            {QStringLiteral("state"), state},
            {QStringLiteral("chip"), chip.text},
            {QStringLiteral("tone"), chip.tone},
            {QStringLiteral("summary"), c.value(QLatin1String("summary")).toString()},
            {QStringLiteral("facts"), facts},
        });
    }
    m_loaded = true;
    Q_EMIT changed();
}

} // namespace korvane::security
