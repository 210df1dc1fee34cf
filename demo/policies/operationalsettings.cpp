/*
 * Holds the organisation-wide operational settings, each workstation's overrides of them and the
 * list of published agent releases, and answers their HTTP routes. A static table of definitions
 * drives the settings. The constructor seeds the global values from its defaults. save checks each
 * incoming key against the table and problemWith. entries merges the global map with one
 * workstation's override map into the JSON list that every settings read and write returns. Each
 * change handler checks sign-in, then workstation visibility where an id is given, then the Super
 * Administrator role. It validates the whole request before storing anything and records an audit
 * entry only after storing.
 */
#include "demo/policies/operationalsettings.h"

#include "demo/policies/policyaccess.h"
#include "demo/policies/policyaudit.h"

#include <QRegularExpression>
#include <QUrl>

namespace korvane::demo::policies {

namespace {
// The three release channels, shared by the Update.Channel choices and the channel check in
// publish, so both accept exactly the same names.
const QStringList Channels = {QStringLiteral("Development"), QStringLiteral("Pilot"), QStringLiteral("Production")};

// The 403 answer for anyone but a Super Administrator changing settings; publish sends its own
// wording instead.
HttpResponse superOnly()
{
    return forbidden(QStringLiteral("Only Super Administrators can change these settings."));
}

// Linear search of the definitions table by exact, case-sensitive key. The pointer refers into the
// function-local static list, so it stays valid for the program's life. Null means the key is
// unknown, which save answers with 400 and clearOverride with 404.
const SettingDefinition *definitionOf(const QString &key)
{
    for (const SettingDefinition &d : OperationalSettings::definitions()) {
        if (d.key == key)
            return &d;
    }
    return nullptr;
}
} // namespace

// Builds the table once, on first call, because a function-local static is initialised only then.
// The group strings are copied into each entry. The order here is the order entries() lists
// settings in. Each row reads key, group, kind, choices, overrideOnly, overridable, default.
const QList<SettingDefinition> &OperationalSettings::definitions()
{
    using K = SettingKind;
    const QString capture = QStringLiteral("Capture & Recording");
    const QString streaming = QStringLiteral("Streaming");
    const QString heartbeat = QStringLiteral("Heartbeat");
    const QString employee = QStringLiteral("Employee Experience");
    const QString updates = QStringLiteral("Agent Updates");
    const QString admin = QStringLiteral("Administration");
    const QString software = QStringLiteral("Software & File Controls");
    // Media.RetentionHours is the only override-only row, so it carries no default and gets no
    // global value. The two heartbeat rows, Session.TimeoutMinutes and Audit.RetentionDays are the
    // rows a workstation may not override.
    static const QList<SettingDefinition> list = {
        {QStringLiteral("Capture.ScreenshotIntervalSeconds"), capture, K::Number, {}, false, true, QStringLiteral("60")},
        {QStringLiteral("Recording.SegmentMinutes"), capture, K::Number, {}, false, true, QStringLiteral("5")},
        {QStringLiteral("Recording.PauseMinutes"), capture, K::Number, {}, false, true, QStringLiteral("12")},
        {QStringLiteral("Recording.BlackoutStart"), capture, K::Time, {}, false, true, QStringLiteral("21:00")},
        {QStringLiteral("Recording.BlackoutEnd"), capture, K::Time, {}, false, true, QStringLiteral("02:00")},
        {QStringLiteral("Media.RetentionHours"), capture, K::Number, {}, true, true, QString()},
        {QStringLiteral("Streaming.DefaultQuality"), streaming, K::Choice,
         {QStringLiteral("Thumbnail"), QStringLiteral("Low"), QStringLiteral("Balanced"), QStringLiteral("High"),
          QStringLiteral("Native")}, false, true, QStringLiteral("Balanced")},
        {QStringLiteral("Heartbeat.DegradedSeconds"), heartbeat, K::Number, {}, false, false, QStringLiteral("45")},
        {QStringLiteral("Heartbeat.OfflineSeconds"), heartbeat, K::Number, {}, false, false, QStringLiteral("120")},
        {QStringLiteral("Notification.CornerPlacement"), employee, K::Choice,
         {QStringLiteral("TopLeft"), QStringLiteral("TopRight"), QStringLiteral("BottomLeft"),
          QStringLiteral("BottomRight")}, false, true, QStringLiteral("BottomRight")},
        {QStringLiteral("Update.Channel"), updates, K::Choice, Channels, false, true, QStringLiteral("Production")},
        {QStringLiteral("Session.TimeoutMinutes"), admin, K::Number, {}, false, false, QStringLiteral("30")},
        {QStringLiteral("Audit.RetentionDays"), admin, K::Number, {}, false, false, QStringLiteral("365")},
        {QStringLiteral("Security.SoftwareApproval"), software, K::Boolean, {}, false, true, QStringLiteral("false")},
        {QStringLiteral("Security.SoftwareApprovalTimeoutMinutes"), software, K::Number, {}, false, true,
         QStringLiteral("15")},
        {QStringLiteral("Security.SoftwareInventory"), software, K::Boolean, {}, false, true, QStringLiteral("true")},
        {QStringLiteral("Security.FileTransferMode"), software, K::Choice,
         {QStringLiteral("Auto"), QStringLiteral("Block"), QStringLiteral("Warn"), QStringLiteral("Off")}, false, true,
         QStringLiteral("Auto")},
        // A key newer consoles know about; this console hides it.
        {QStringLiteral("Agent.DiagnosticUploads"), QStringLiteral("Diagnostics"), K::Boolean, {}, false, true,
         QStringLiteral("false")},
    };
    return list;
}

// Returns an empty string when the value is acceptable, otherwise the message that save sends back
// with a 400.
QString OperationalSettings::problemWith(const SettingDefinition &d, const QString &value)
{
    switch (d.kind) {
    case SettingKind::Number: {
        // One to nine ASCII digits, so no sign, decimal point or spaces, and every accepted value
        // fits an int: "007" passes, while "-5" and "1.5" fail.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
        if (!digits.match(value).hasMatch())
            return QStringLiteral("%1 must be a whole number of 0 or more.").arg(d.key);
        // Only Media.RetentionHours has a range, the same 1 to 87600 hours that Retention::save
        // accepts; "0" passes the digit check but fails here.
        if (d.key == QStringLiteral("Media.RetentionHours") && (value.toInt() < 1 || value.toInt() > 87600))
            return QStringLiteral("%1 must be between 1 and 87600 hours.").arg(d.key);
        return {};
    }
    case SettingKind::Time: {
        // Two-digit 24-hour time: "21:00" and "00:59" pass, while "9:30" and "24:00" fail.
        static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
        return time.match(value).hasMatch() ? QString() : QStringLiteral("%1 must be a time as HH:MM.").arg(d.key);
    }
    case SettingKind::Boolean:
        // Only the lowercase words are accepted, so "True" or "1" fails.
        return value == QStringLiteral("true") || value == QStringLiteral("false")
                   ? QString()
                   : QStringLiteral("%1 must be true or false.").arg(d.key);
    case SettingKind::Choice:
        // Exact, case-sensitive match against the definition's choices, so "pilot" fails for
        // Update.Channel.
        return d.choices.contains(value) ? QString()
                                         : QStringLiteral("%1 must be one of %2.").arg(d.key, d.choices.join(QStringLiteral(", ")));
    }
    // Reached only for a kind outside the four cases, which is then treated as having no problem.
    return {};
}

// An empty minimumSupportedVersion and an absent sizeBytes become JSON null, not an empty string
// or zero. The size is sent as a JSON double.
QJsonObject AgentRelease::toJson() const
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("version"), version},
            {QStringLiteral("channel"), channel},
            {QStringLiteral("publishedUtc"), isoUtc(publishedUtc)},
            {QStringLiteral("minimumSupportedVersion"),
             minimumSupportedVersion.isEmpty() ? QJsonValue() : QJsonValue(minimumSupportedVersion)},
            {QStringLiteral("hash"), hash},
            {QStringLiteral("signature"), signature},
            {QStringLiteral("downloadUrl"), downloadUrl},
            {QStringLiteral("sizeBytes"), sizeBytes ? QJsonValue(double(*sizeBytes)) : QJsonValue()}};
}

OperationalSettings::OperationalSettings(AuthService &auth, Estate &estate, AuditTrail &audit)
    : m_auth(auth), m_estate(estate), m_audit(audit)
{
    // Override-only settings get no global entry, so m_global holds every other key with its
    // default, and globalValue of an override-only key is empty.
    for (const SettingDefinition &d : definitions()) {
        if (!d.overrideOnly)
            m_global.insert(d.key, d.defaultValue);
    }
    // Seeds overrides for the first workstation only when the estate holds more than one; with one
    // or none, no workstation starts with overrides.
    if (m_estate.size() > 1) {
        m_overrides[m_estate.at(0).id] = {{QStringLiteral("Update.Channel"), QStringLiteral("Pilot")},
                                          {QStringLiteral("Media.RetentionHours"), QStringLiteral("72")}};
    }
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString hash = QStringLiteral("9f2c4e1a7b3d5f60818a2b3c4d5e6f708192a3b4c5d6e7f8091a2b3c4d5e6f70");
    // Each call appends a release with the next id, so the four seeded releases get ids 1 to 4 and
    // leave m_nextRelease at 5. They share one hash and signature and differ in version, channel,
    // age and minimum version.
    const auto release = [&](const QString &version, const QString &channel, int daysAgo, const QString &minimum) {
        m_releases.append({QString::number(m_nextRelease++), version, channel, now.addDays(-daysAgo), minimum, hash,
                           QStringLiteral("demo-signature"),
                           QStringLiteral("https://releases.korvaneteam.example/agent/%1/KorvaneAgentSetup.msi").arg(version),
                           52428800});
    };
    // The newest is appended first, so the list runs from newest to oldest, the order publish
    // keeps by prepending.
    release(QStringLiteral("1.1.54"), QStringLiteral("Development"), 1, QString());
    release(QStringLiteral("1.1.53"), QStringLiteral("Pilot"), 4, QStringLiteral("1.1.40"));
    release(QStringLiteral("1.1.52"), QStringLiteral("Production"), 12, QStringLiteral("1.1.40"));
    release(QStringLiteral("1.1.50"), QStringLiteral("Production"), 40, QString());
}

// Each {} in a pattern fills the next element of the handler's string list. The GET and PUT routes
// without a workstation pass an empty id, which list and save take to mean the global settings.
void OperationalSettings::addRoutes(Router &router)
{
    router.answer("GET", QStringLiteral("/api/settings"),
                  [this](const HttpRequest &r, const QStringList &) { return list(r, QString()); });
    router.answer("PUT", QStringLiteral("/api/settings"),
                  [this](const HttpRequest &r, const QStringList &) { return save(r, QString()); });
    router.answer("GET", QStringLiteral("/api/settings/vm/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return list(r, p[0]); });
    router.answer("PUT", QStringLiteral("/api/settings/vm/{}"),
                  [this](const HttpRequest &r, const QStringList &p) { return save(r, p[0]); });
    router.answer("DELETE", QStringLiteral("/api/settings/vm/{}/{}"), [this](const HttpRequest &r, const QStringList &p) {
        // The setting key is percent-decoded before lookup, so an encoded key in the path matches
        // its plain name.
        return clearOverride(r, p[0], QUrl::fromPercentEncoding(p[1].toUtf8()));
    });
    router.answer("GET", QStringLiteral("/api/software-releases"),
                  [this](const HttpRequest &r, const QStringList &) { return listReleases(r); });
    router.answer("POST", QStringLiteral("/api/software-releases"),
                  [this](const HttpRequest &r, const QStringList &) { return publish(r); });
}

// With an empty id, each entry shows the global value with source Global. Otherwise it shows the
// workstation's override if one exists (source Vm), else the global value, plus globalValue when a
// global entry exists. Example: with the seeded overrides, Update.Channel reads Pilot from Vm with
// globalValue Production, while Media.RetentionHours reads 72 with no globalValue.
QJsonArray OperationalSettings::entries(const QString &id) const
{
    // value() returns a copy, and an empty map for a workstation without overrides, so reading
    // never adds an entry to m_overrides.
    const QMap<QString, QString> overrides = m_overrides.value(id);
    QJsonArray list;
    for (const SettingDefinition &d : definitions()) {
        QJsonObject entry{{QStringLiteral("key"), d.key},
                          {QStringLiteral("group"), d.group},
                          {QStringLiteral("overrideOnly"), d.overrideOnly},
                          {QStringLiteral("overridable"), d.overridable}};
        // An override-only key has no global entry and reads as an empty string here, so on the
        // global list it appears with an empty value.
        const QString global = m_global.value(d.key);
        if (id.isEmpty()) {
            entry.insert(QStringLiteral("value"), global);
            entry.insert(QStringLiteral("source"), QStringLiteral("Global"));
        } else {
            const bool own = overrides.contains(d.key);
            entry.insert(QStringLiteral("value"), own ? overrides.value(d.key) : global);
            entry.insert(QStringLiteral("source"), own ? QStringLiteral("Vm") : QStringLiteral("Global"));
            if (m_global.contains(d.key))
                entry.insert(QStringLiteral("globalValue"), global);
        }
        list.append(entry);
    }
    return list;
}

// Any signed-in administrator may read. With an id, the workstation must be visible to them, or
// the answer is the 404 from visibleWorkstation.
HttpResponse OperationalSettings::list(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!id.isEmpty() && !visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    return HttpResponse::json(200, entries(id));
}

HttpResponse OperationalSettings::save(const HttpRequest &request, const QString &id)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // Visibility is checked before the role, so a workstation the administrator cannot see answers
    // 404 whatever their role.
    if (!id.isEmpty() && !visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    if (!administrator->isSuperAdministrator())
        return superOnly();
    QJsonObject body;
    // An empty object is refused as well as an unreadable body, so every successful save names at
    // least one key and writes one audit entry.
    if (!request.jsonBody(&body) || body.isEmpty())
        return HttpResponse::message(400, QStringLiteral("Send at least one setting to change."));
    // Every value is checked before anything is stored, so a refused save changes nothing.
    QMap<QString, QString> changes;
    for (auto it = body.constBegin(); it != body.constEnd(); ++it) {
        const SettingDefinition *d = definitionOf(it.key());
        if (!d)
            return HttpResponse::message(400, QStringLiteral("Unknown setting %1.").arg(it.key()));
        if (!it.value().isString())
            return HttpResponse::message(400, QStringLiteral("%1 must be sent as text.").arg(it.key()));
        // Override-only keys are refused on the global route, and organisation-wide keys are
        // refused per workstation. For example, Media.RetentionHours sent globally or
        // Heartbeat.OfflineSeconds sent for a workstation gets a 400.
        if (id.isEmpty() && d->overrideOnly)
            return HttpResponse::message(400, QStringLiteral("%1 can only be set per machine.").arg(it.key()));
        if (!id.isEmpty() && !d->overridable)
            return HttpResponse::message(400, QStringLiteral("%1 is organization-wide only.").arg(it.key()));
        const QString problem = problemWith(*d, it.value().toString());
        if (!problem.isEmpty())
            return HttpResponse::message(400, problem);
        // changes is a map keyed by setting, so the audit summary lists the keys in sorted order,
        // not request order.
        changes.insert(it.key(), it.value().toString());
    }
    // For a workstation, operator[] creates its override map on first save. A value equal to the
    // global one is still stored and then reads with source Vm.
    QMap<QString, QString> &target = id.isEmpty() ? m_global : m_overrides[id];
    for (auto it = changes.cbegin(); it != changes.cend(); ++it)
        target.insert(it.key(), it.value());
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("Settings changed: %1.").arg(changes.keys().join(QStringLiteral(", "))));
    return HttpResponse::json(200, entries(id));
}

HttpResponse OperationalSettings::clearOverride(const HttpRequest &request, const QString &id, const QString &key)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    // The id comes from the path, so here visibility is always checked.
    if (!visibleWorkstation(m_estate, *administrator, id, &refusal))
        return refusal;
    if (!administrator->isSuperAdministrator())
        return superOnly();
    // Only unknown keys give 404. A known key that the workstation does not override still
    // succeeds and is audited.
    if (!definitionOf(key))
        return HttpResponse::message(404, QStringLiteral("Unknown setting %1.").arg(key));
    m_overrides[id].remove(key);
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), id,
                 QStringLiteral("Override of %1 cleared.").arg(key));
    return HttpResponse::json(200, entries(id));
}

// Any signed-in administrator sees every release, newest first, with no role or workstation check.
HttpResponse OperationalSettings::listReleases(const HttpRequest &request)
{
    HttpResponse refusal;
    if (!signedInAdministrator(m_auth, request, &refusal))
        return refusal;
    QJsonArray list;
    for (const AgentRelease &r : m_releases)
        list.append(r.toJson());
    return HttpResponse::json(200, list);
}

HttpResponse OperationalSettings::publish(const HttpRequest &request)
{
    HttpResponse refusal;
    const Administrator *administrator = signedInAdministrator(m_auth, request, &refusal);
    if (!administrator)
        return refusal;
    if (!administrator->isSuperAdministrator())
        return forbidden(QStringLiteral("Only Super Administrators can publish releases."));
    QJsonObject body;
    if (!request.jsonBody(&body))
        return HttpResponse::message(400, QStringLiteral("The request body must be a JSON object."));
    AgentRelease release;
    // Every field but channel is trimmed, so a channel with surrounding spaces fails the exact
    // channel check below.
    release.version = body.value(QStringLiteral("version")).toString().trimmed();
    release.channel = body.value(QStringLiteral("channel")).toString();
    release.hash = body.value(QStringLiteral("hash")).toString().trimmed();
    release.signature = body.value(QStringLiteral("signature")).toString().trimmed();
    release.downloadUrl = body.value(QStringLiteral("downloadUrl")).toString().trimmed();
    release.minimumSupportedVersion = body.value(QStringLiteral("minimumSupportedVersion")).toString().trimmed();
    // Missing or non-string fields read as empty strings and fail here. minimumSupportedVersion
    // may stay empty and is then answered as null.
    if (release.version.isEmpty() || release.hash.isEmpty() || release.signature.isEmpty())
        return HttpResponse::message(400, QStringLiteral("Version, hash, and signature are required."));
    if (!Channels.contains(release.channel))
        return HttpResponse::message(400, QStringLiteral("channel must be Development, Pilot or Production."));
    // StrictMode parsing rejects malformed text. The URL must also use the https scheme and name a
    // host, so a relative path or an http address is refused.
    const QUrl url(release.downloadUrl, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty())
        return HttpResponse::message(400, QStringLiteral("The download URL must be an absolute https:// URL."));
    // The hash must be exactly 64 hex digits of either case; the signature only has to be
    // non-empty.
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!hex.match(release.hash).hasMatch())
        return HttpResponse::message(400, QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters."));
    const QJsonValue size = body.value(QStringLiteral("sizeBytes"));
    // sizeBytes is optional. When present, it must be a JSON number of at least 1 with no
    // fractional part, so 1.5, 0 and the string "100" are refused.
    if (!size.isNull() && !size.isUndefined()) {
        if (!size.isDouble() || size.toDouble() < 1 || size.toDouble() != double(qint64(size.toDouble())))
            return HttpResponse::message(400, QStringLiteral("Size (bytes) must be a positive whole number."));
        release.sizeBytes = qint64(size.toDouble());
    }
    // The same version may sit on different channels; only a repeat on the same channel conflicts,
    // with 409.
    for (const AgentRelease &r : std::as_const(m_releases)) {
        if (r.channel == release.channel && r.version == release.version)
            return HttpResponse::message(409, QStringLiteral("Version %1 is already published on %2.")
                                                  .arg(release.version, release.channel));
    }
    // The id is taken only after every check passes, so a refused request uses up no id.
    release.id = QString::number(m_nextRelease++);
    release.publishedUtc = QDateTime::currentDateTimeUtc();
    // Prepending keeps the list newest first, the order listReleases returns.
    m_releases.prepend(release);
    recordChange(m_audit, *administrator, QStringLiteral("ConfigurationChanged"), QString(),
                 QStringLiteral("Agent release %1 published on %2.").arg(release.version, release.channel));
    return HttpResponse::json(201, release.toJson());
}

} // namespace korvane::demo::policies
