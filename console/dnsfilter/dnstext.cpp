/*
 * Makes the dnsfilter text and form functions callable from QML through the DnsText singleton,
 * converting QML numbers (doubles) to qint64 and QVariant lists to int lists on the way in and
 * back again on the way out. It also adds helpers that read catalogue services, rules and GitHub
 * resources straight from QVariantMaps, and converts between ISO UTC strings and local time for
 * display and form input. Every method is const and keeps no state, so calls may come in any
 * order.
 */
#include "console/dnsfilter/dnstext.h"

#include "console/dnsfilter/dnsrules.h"

#include <QLocale>
#include <QTimeZone>

namespace korvane::dnsfilter {

QString DnsText::domainPreview(const QStringList &domains) const
{
    return dnsfilter::domainPreview(domains);
}

QString DnsText::entryScopeText(int level, const QString &label) const
{
    return dnsfilter::entryScopeText(level, label);
}

// The cast truncates toward zero, so a QML value of 1.9 is counted as 1.
QString DnsText::countNoun(double n, const QString &singular, const QString &plural) const
{
    return dnsfilter::countNoun(qint64(n), singular, plural);
}

// QML gets the byte count as a double. capError parses the same text in its own call.
double DnsText::capBytes(const QString &text) const
{
    return double(dnsfilter::bytesFromMegabytes(text).bytes);
}

QString DnsText::capError(const QString &text) const
{
    return dnsfilter::bytesFromMegabytes(text).error;
}

// A null store from QML and an id the store does not know both give an empty string.
QString DnsText::machineName(WorkstationStore *store, const QString &id) const
{
    const auto record = store ? store->recordById(id) : nullptr;
    return record ? record->vm : QString();
}

QString DnsText::employeeName(WorkstationStore *store, const QString &id) const
{
    const auto record = store ? store->recordById(id) : nullptr;
    return record ? record->employee : QString();
}

QString DnsText::megabytesFromBytes(double bytes) const
{
    return dnsfilter::megabytesFromBytes(qint64(bytes));
}

QStringList DnsText::parseTypeList(const QString &text) const
{
    return dnsfilter::parseTypeList(text);
}

QStringList DnsText::parseDomainList(const QString &text) const
{
    return dnsfilter::parseDomainList(text);
}

QString DnsText::gitHubUrlError(const QString &url) const
{
    return dnsfilter::gitHubUrlError(url);
}

QString DnsText::incidentLabel(const QString &kind) const
{
    return dnsfilter::incidentLabel(kind);
}

// Presets arrive as QVariants. An entry that is not a number becomes 0 through toInt, and the
// result is wrapped back into QVariants for QML.
QVariantList DnsText::retentionChoices(int current, const QVariantList &presets) const
{
    QList<int> values;
    for (const QVariant &v : presets)
        values.append(v.toInt());
    QVariantList list;
    for (int d : dnsfilter::retentionChoices(current, values))
        list.append(d);
    return list;
}

// An undefined or null value from QML leaves the optional empty, which means unknown. Any other
// value is read with toBool.
QString DnsText::moduleStatusLine(const QVariant &enabled, int machines) const
{
    std::optional<bool> known;
    if (enabled.isValid() && !enabled.isNull())
        known = enabled.toBool();
    return dnsfilter::moduleStatusLine(known, machines);
}

QString DnsText::bulkNotice(int applied, int failed, bool block) const
{
    return dnsfilter::bulkNotice(applied, failed, block);
}

QString DnsText::importNotice(int added, int skipped, const QStringList &invalid) const
{
    return dnsfilter::importNotice(added, skipped, invalid);
}

bool DnsText::serviceMatches(const QVariantMap &service, const QString &query) const
{
    // A query that is blank after trimming matches every service. Name and category are compared
    // case-insensitively, but domains use a case-sensitive contains against the lower-cased query.
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return true;
    if (service.value(QStringLiteral("name")).toString().contains(q, Qt::CaseInsensitive) ||
        service.value(QStringLiteral("categoryName")).toString().contains(q, Qt::CaseInsensitive))
        return true;
    const QStringList domains = service.value(QStringLiteral("domains")).toStringList();
    return std::any_of(domains.cbegin(), domains.cend(), [&](const QString &d) { return d.contains(q); });
}

// Returns the first rule that fits. An empty vmId selects level 0, the everyone rule. Otherwise
// only a level 6 rule whose scopeSubjectId equals vmId is picked. A rule without scopeLevel reads
// as 0.
QVariantMap DnsText::ruleAtScope(const QVariantList &rules, const QString &vmId) const
{
    for (const QVariant &v : rules) {
        const QVariantMap rule = v.toMap();
        const int level = rule.value(QStringLiteral("scopeLevel")).toInt();
        if (vmId.isEmpty() ? level == 0
                           : (level == 6 && rule.value(QStringLiteral("scopeSubjectId")).toString() == vmId))
            return rule;
    }
    return {};
}

// Each rule becomes "ACTION for target (reason)". The target is "everyone" at level 0, else the
// label, else "one machine" at any other level. For example, {action "block", scopeLevel 0, reason
// "policy"} gives "BLOCK for everyone (policy)", and an empty list gives "".
QString DnsText::rulesText(const QVariantList &rules) const
{
    QStringList parts;
    for (const QVariant &v : rules) {
        const QVariantMap rule = v.toMap();
        const int level = rule.value(QStringLiteral("scopeLevel")).toInt();
        const QString label = rule.value(QStringLiteral("scopeLabel")).toString();
        QString text = rule.value(QStringLiteral("action")).toString().toUpper() + QStringLiteral(" for ") +
                       (level == 0 ? QStringLiteral("everyone") : !label.isEmpty() ? label : QStringLiteral("one machine"));
        const QString reason = rule.value(QStringLiteral("reason")).toString();
        if (!reason.isEmpty())
            text += QStringLiteral(" (%1)").arg(reason);
        parts.append(text);
    }
    return parts.join(QStringLiteral("; "));
}

// With no owner the text is just "github.com/". The repo part is added only when a repo is given.
QString DnsText::gitHubPath(const QVariantMap &resource) const
{
    QString text = QStringLiteral("github.com/") + resource.value(QStringLiteral("owner")).toString();
    const QString repo = resource.value(QStringLiteral("repo")).toString();
    if (!repo.isEmpty())
        text += u'/' + repo;
    return text;
}

QString DnsText::gitHubPermissionText(const QVariantMap &resource) const
{
    // The order of these pairs fixes the order of the labels. A flag that is missing reads as
    // false.
    static const QList<QPair<const char *, const char *>> fields = {
        {"allowBrowser", "Browser"}, {"allowClone", "Clone"},        {"allowFetch", "Fetch"},
        {"allowPull", "Pull"},       {"allowPush", "Push"},          {"allowCreateBranch", "Create branch"},
        {"allowApi", "API"},         {"allowActions", "Actions"},    {"allowReleases", "Releases"},
        {"allowPackages", "Packages"}};
    QStringList labels;
    for (const auto &[field, label] : fields) {
        if (resource.value(QString::fromLatin1(field)).toBool())
            labels.append(QString::fromLatin1(label));
    }
    // Auto-allow is listed only for an owner-wide resource, one with no repo.
    if (resource.value(QStringLiteral("repo")).toString().isEmpty() &&
        resource.value(QStringLiteral("autoAllowNewRepos")).toBool())
        labels.append(QStringLiteral("Auto-allow new repos"));
    return labels.isEmpty() ? QStringLiteral("—") : labels.join(QStringLiteral(" · "));
}

// Input that is empty or not ISO gives "—". withDate uses the locale's short date and time;
// otherwise only the 24-hour time is shown.
QString DnsText::localTime(const QString &isoUtc, bool withDate) const
{
    const QDateTime t = QDateTime::fromString(isoUtc, Qt::ISODateWithMs);
    if (!t.isValid())
        return QStringLiteral("—");
    const QDateTime local = t.toLocalTime();
    return withDate ? QLocale().toString(local, QLocale::ShortFormat) : local.toString(QStringLiteral("HH:mm"));
}

// The formats are tried in order and the first one that parses wins, so a date alone reads as
// midnight. The parsed wall-clock time is pinned to the system zone before it is converted, and
// the result carries no milliseconds.
QString DnsText::localInputToUtc(const QString &text) const
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    for (const QString &format : {QStringLiteral("yyyy-MM-dd HH:mm"), QStringLiteral("yyyy-MM-ddTHH:mm"),
                                  QStringLiteral("yyyy-MM-dd")}) {
        QDateTime local = QDateTime::fromString(trimmed, format);
        if (local.isValid()) {
            local.setTimeZone(QTimeZone::systemTimeZone());
            return local.toUTC().toString(Qt::ISODate);
        }
    }
    return {};
}

} // namespace korvane::dnsfilter
