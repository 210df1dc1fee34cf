/*
 * Holds the static tables of DNS tabs and sections and the pure helpers built on them: lookups,
 * permission checks, restoring and correcting a stored navigation position, and small text
 * builders and parsers for the views. Tabs and sections live in function-local statics built once,
 * so findSection can return pointers into them that stay valid. The helpers take plain input and
 * return a value. QLocale supplies locale-dependent number and date formats where shown.
 */
#include "console/dnsfilter/dnsrules.h"

#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace korvane::dnsfilter {

const QList<DnsSection> &dnsSections()
{
    // The order of this list is the order in which cardsOf returns cards. The last field is the
    // capability that sectionPermitted checks.
    static const QList<DnsSection> list = {
        {QStringLiteral("services"), QStringLiteral("access"), QStringLiteral("Websites & Apps"),
         QStringLiteral("Block or allow known services"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("categories"), QStringLiteral("access"), QStringLiteral("Categories"),
         QStringLiteral("Decide a whole category at once"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("denylist"), QStringLiteral("access"), QStringLiteral("Denylist"),
         QStringLiteral("Domains the estate must not reach"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("allowlist"), QStringLiteral("access"), QStringLiteral("Allowlist"),
         QStringLiteral("Exceptions to the denylist"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("google-workspace"), QStringLiteral("data"), QStringLiteral("Google Workspace"),
         QStringLiteral("Gmail, Drive and the rest"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("file-transfer"), QStringLiteral("data"), QStringLiteral("File Transfer & DLP"),
         QStringLiteral("File types, size and sharing"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("github"), QStringLiteral("data"), QStringLiteral("GitHub Access Control"),
         QStringLiteral("Approved organizations and mode"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("policies"), QStringLiteral("governance"), QStringLiteral("Policies"),
         QStringLiteral("Named policies and assignments"), QStringLiteral("KorvaneDnsView")},
        {QStringLiteral("activity"), QStringLiteral("governance"), QStringLiteral("Activity"),
         QStringLiteral("What was blocked, flagged, allowed"), QStringLiteral("KorvaneDnsViewLogs")},
        {QStringLiteral("settings"), QStringLiteral("governance"), QStringLiteral("Settings"),
         QStringLiteral("Module, severity and retention"), QStringLiteral("KorvaneDnsViewLogs")},
    };
    return list;
}

const QList<DnsTab> &dnsTabs()
{
    // The order here decides which tab correctNavigation falls back to: the first one permitted.
    // "overview" has no sections, so tabPermitted handles it apart.
    static const QList<DnsTab> list = {{QStringLiteral("overview"), QStringLiteral("Overview")},
                                       {QStringLiteral("access"), QStringLiteral("Access")},
                                       {QStringLiteral("data"), QStringLiteral("Data")},
                                       {QStringLiteral("governance"), QStringLiteral("Governance")}};
    return list;
}

const DnsSection *findSection(const QString &id)
{
    for (const DnsSection &s : dnsSections()) {
        // Returns a pointer into the static list, or nullptr for an unknown or empty id.
        if (s.id == id)
            return &s;
    }
    return nullptr;
}

bool isKnownTab(const QString &id)
{
    return std::any_of(dnsTabs().cbegin(), dnsTabs().cend(), [&](const DnsTab &t) { return t.id == id; });
}

bool sectionPermitted(const DnsSection &section, const DnsPermissions &permissions)
{
    return permissions.holds(section.need);
}

bool tabPermitted(const QString &tab, const DnsPermissions &permissions)
{
    // No section belongs to overview, so it is permitted by KorvaneDnsView directly.
    if (tab == QStringLiteral("overview"))
        return permissions.holds(QStringLiteral("KorvaneDnsView"));
    // Any other tab is permitted when at least one of its sections is. An unknown tab has no
    // sections and is never permitted.
    return std::any_of(dnsSections().cbegin(), dnsSections().cend(), [&](const DnsSection &s) {
        return s.tab == tab && sectionPermitted(s, permissions);
    });
}

DnsNavState restoreNavigation(const QString &stored, const QString &olderSection)
{
    // For example, "data|github" gives tab data with section github. "data|policies" gives tab
    // data with no section, because policies belongs to governance. "data" alone gives tab data.
    const qsizetype bar = stored.indexOf(u'|');
    const QString tab = bar < 0 ? stored : stored.left(bar);
    if (isKnownTab(tab)) {
        const QString section = bar < 0 ? QString() : stored.mid(bar + 1);
        const DnsSection *s = findSection(section);
        // A section stays only when it belongs to the stored tab.
        return {tab, s && s->tab == tab ? section : QString()};
    }
    // Reached when the stored value has no known tab, for example when it is empty. Then
    // olderSection "activity" gives {governance, activity}, and an unknown one gives the default
    // state.
    if (const DnsSection *s = findSection(olderSection))
        return {s->tab, s->id};
    return {};
}

QString navigationValue(const DnsNavState &state)
{
    // The bar is always written, even with no section, so restoreNavigation reads "access|" back
    // as tab access with an empty section.
    return state.tab + u'|' + state.section;
}

std::optional<DnsNavState> correctNavigation(const DnsNavState &state, const DnsPermissions &permissions)
{
    DnsNavState corrected = state;
    // For a forbidden tab, the section is dropped and the first permitted tab in dnsTabs order is
    // taken. With none permitted, the result is nullopt.
    if (!tabPermitted(corrected.tab, permissions)) {
        corrected.section.clear();
        const auto first = std::find_if(dnsTabs().cbegin(), dnsTabs().cend(),
                                        [&](const DnsTab &t) { return tabPermitted(t.id, permissions); });
        if (first == dnsTabs().cend())
            return std::nullopt;
        corrected.tab = first->id;
    }
    // A section that is unknown, belongs to another tab or is not permitted is cleared, and the
    // tab stays.
    if (!corrected.section.isEmpty()) {
        const DnsSection *s = findSection(corrected.section);
        if (!s || s->tab != corrected.tab || !sectionPermitted(*s, permissions))
            corrected.section.clear();
    }
    return corrected;
}

QString domainPreview(const QStringList &domains)
{
    // For example, five domains give "a · b · c +2". Three or fewer are joined with no suffix, and
    // an empty list gives an empty string.
    QString text = domains.mid(0, 3).join(QStringLiteral(" · "));
    if (domains.size() > 3)
        text += QStringLiteral(" +%1").arg(domains.size() - 3);
    return text;
}

QString entryScopeText(int level, const QString &label)
{
    if (level == 0)
        return QStringLiteral("Everyone");
    if (!label.isEmpty())
        return label;
    // A non-zero level with no label: level 6 reads "One machine" and any other level reads "One
    // employee".
    return level == 6 ? QStringLiteral("One machine") : QStringLiteral("One employee");
}

QString expiryText(const QDateTime &expiresUtc, const QDateTime &now, bool *expired)
{
    // An expiry equal to now already counts as expired. An invalid date sets expired to false and
    // returns empty text.
    const bool past = expiresUtc.isValid() && expiresUtc <= now;
    if (expired)
        *expired = past;
    if (!expiresUtc.isValid())
        return {};
    const QString when = QLocale().toString(expiresUtc.toLocalTime(), QLocale::ShortFormat);
    return (past ? QStringLiteral("Expired ") : QStringLiteral("Until ")) + when;
}

QString importNotice(int added, int skipped, const QStringList &invalid)
{
    QString text = QStringLiteral("Import: %1 added, %2 already present").arg(added).arg(skipped);
    if (!invalid.isEmpty()) {
        // Only the first three invalid entries are named. For example, added 4, skipped 1 and five
        // invalid give "Import: 4 added, 1 already present, 5 invalid — a; b; c …."
        text += QStringLiteral(", %1 invalid — %2").arg(invalid.size()).arg(invalid.mid(0, 3).join(QStringLiteral("; ")));
        if (invalid.size() > 3)
            text += QStringLiteral(" …");
    }
    return text + u'.';
}

QString countNoun(qint64 n, const QString &singular, const QString &plural)
{
    // Only exactly 1 takes the singular, so 0 reads "0 items". The number uses the locale's
    // grouping.
    return QStringLiteral("%1 %2").arg(QLocale().toString(n), n == 1 ? singular : plural);
}

SizeCap bytesFromMegabytes(const QString &text)
{
    bool ok = false;
    const double mb = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(mb) || mb <= 0)
        return {0, QStringLiteral("The size cap must be a number greater than zero.")};
    const double bytes = std::round(mb * 1048576.0);
    // Beyond 2^53 − 1 a byte count no longer survives JSON exactly.
    if (bytes > 9007199254740991.0)
        return {0, QStringLiteral("The size cap is too large.")};
    // A tiny positive input such as 0.0000001 passes the check above but rounds to 0 bytes, so it
    // is rejected here.
    if (bytes < 1)
        return {0, QStringLiteral("The size cap must be a number greater than zero.")};
    return {qint64(bytes), {}};
}

QString megabytesFromBytes(qint64 bytes)
{
    // Two decimals, then trailing zeros trimmed. For example, 1572864 gives "1.50" and then "1.5",
    // and 1048576 gives "1.00", then "1.", then "1".
    QString text = QString::number(double(bytes) / 1048576.0, 'f', 2);
    while (text.contains(u'.') && text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

namespace {
QStringList splitEntries(const QString &text)
{
    // Only commas and line breaks separate entries. Spaces inside an entry stay, and blank parts
    // are dropped.
    static const QRegularExpression separators(QStringLiteral("[,\\r\\n]"));
    QStringList list;
    for (const QString &part : text.split(separators)) {
        const QString trimmed = part.trimmed();
        if (!trimmed.isEmpty())
            list.append(trimmed);
    }
    return list;
}
} // namespace

QStringList parseTypeList(const QString &text)
{
    QStringList list;
    for (QString entry : splitEntries(text)) {
        // Leading dots are stripped, so ".PDF" becomes "pdf". A part made only of dots is dropped.
        while (entry.startsWith(u'.'))
            entry.remove(0, 1);
        entry = entry.trimmed().toLower();
        if (!entry.isEmpty())
            list.append(entry);
    }
    return list;
}

QStringList parseDomainList(const QString &text)
{
    // Domains are kept as typed, with case and inner spaces unchanged.
    return splitEntries(text);
}

QString gitHubUrlError(const QString &url)
{
    const QString trimmed = url.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("Paste a GitHub organization, repository or account address, e.g. https://github.com/your-org");
    // Only a bare github.com host is rejected, with or without the scheme, www or a trailing
    // slash. Any path after it passes, and other hosts are not checked here.
    static const QRegularExpression hostOnly(QStringLiteral("^(https?://)?(www\\.)?github\\.com/?$"),
                                             QRegularExpression::CaseInsensitiveOption);
    if (hostOnly.match(trimmed).hasMatch())
        return QStringLiteral("Add the organization or account name after github.com, e.g. github.com/your-org");
    return {};
}

QString incidentLabel(const QString &kind)
{
    // For example, "DnsHTTPSBlocked" becomes "HTTPSBlocked" and then "HTTPS Blocked": a space goes
    // before B because S is a capital followed by a lowercase l. "DnsDomainBlocked" becomes
    // "Domain Blocked".
    QString name = kind.startsWith(QStringLiteral("Dns")) ? kind.mid(3) : kind;
    QString out;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (i > 0 && c.isUpper()) {
            const QChar before = name.at(i - 1);
            const bool afterLower = before.isLower();
            const bool endOfCapitals = before.isUpper() && i + 1 < name.size() && name.at(i + 1).isLower();
            if (afterLower || endOfCapitals)
                out += u' ';
        }
        out += c;
    }
    return out;
}

QList<int> retentionChoices(int current, const QList<int> &presets)
{
    QList<int> list = presets;
    // A current value of zero or less is left out. Sorting then removing duplicates merges a
    // current value equal to a preset. For example, presets 30 and 90 with current 60 give 30, 60,
    // 90.
    if (current > 0)
        list.append(current);
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

QString moduleStatusLine(std::optional<bool> enabled, int machines)
{
    // When enabled is not known yet, the line shows an ellipsis in its place.
    const QString state = !enabled ? QStringLiteral("…") : *enabled ? QStringLiteral("enabled") : QStringLiteral("disabled");
    return QStringLiteral("KorvaneDNS is %1 for %2 monitored %3.")
        .arg(state, QLocale().toString(machines), machines == 1 ? QStringLiteral("machine") : QStringLiteral("machines"));
}

QString bulkNotice(int applied, int failed, bool block)
{
    // For example, bulkNotice(1, 2, true) gives "1 service blocked; 2 failed." When failed is 0,
    // that clause is left out.
    QString text = QStringLiteral("%1 %2 %3").arg(applied).arg(applied == 1 ? QStringLiteral("service") : QStringLiteral("services"),
                                                     block ? QStringLiteral("blocked") : QStringLiteral("allowed"));
    if (failed > 0)
        text += QStringLiteral("; %1 failed").arg(failed);
    return text + u'.';
}

} // namespace korvane::dnsfilter
