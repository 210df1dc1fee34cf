/*
 * Checks and compares the text lists behind a web filter policy. parseList splits typed text into
 * entries, and checkDomain tests each one. typoSuggestion measures a domain against the well-known
 * domains through a length-indexed table, a character-bit prefilter and a bounded edit distance.
 * IncrementalDomainCheck and IncrementalSetComparison keep the previous list and use changeBetween
 * so that only the changed middle is redone. The remaining functions merge fixed entries into
 * lists, find GitHub sites that neither list names, and read and summarise guard reports.
 */
#include "console/policies/filterrules.h"

#include <QSet>
#include <QVariantMap>

#include <algorithm>
#include <vector>

namespace korvane::policies {

// Splits at CR and LF, and also at commas when asked. Pieces are trimmed and empty ones dropped,
// so the empty piece inside a CRLF vanishes. With commas, "a.com, b.com\r\n\r\nc.com" gives three
// entries; without them, it gives "a.com, b.com" and "c.com".
QStringList parseList(const QString &text, bool commasSeparate)
{
    QStringList entries;
    const QStringView all(text);
    qsizetype start = 0;
    // Running one step past the end flushes the last entry, which has no separator after it.
    for (qsizetype i = 0; i <= all.size(); ++i) {
        const bool end = i == all.size();
        if (!end) {
            const QChar c = all[i];
            if (c != QLatin1Char('\n') && c != QLatin1Char('\r') && !(commasSeparate && c == QLatin1Char(',')))
                continue;
        }
        const QStringView entry = all.mid(start, i - start).trimmed();
        if (!entry.isEmpty())
            entries << entry.toString();
        start = i + 1;
    }
    return entries;
}

QString joinList(const QStringList &entries)
{
    // Joins with LF only. When read without comma splitting, parseList turns the result back into
    // the same entries as long as none holds a line break.
    return entries.join(QLatin1Char('\n'));
}

// Returns one shared list built on first use. Its order decides ties in typoSuggestion, because
// knownDomainsNear keeps this order and only a strictly closer name replaces the best.
const QStringList &wellKnownDomains()
{
    // Video, social networks, messaging, streaming, freelancing marketplaces, shopping, games.
    static const QStringList list = {
        QStringLiteral("youtube.com"),   QStringLiteral("vimeo.com"),      QStringLiteral("twitch.tv"),
        QStringLiteral("facebook.com"),  QStringLiteral("instagram.com"),  QStringLiteral("twitter.com"),
        QStringLiteral("tiktok.com"),    QStringLiteral("reddit.com"),     QStringLiteral("linkedin.com"),
        QStringLiteral("whatsapp.com"),  QStringLiteral("telegram.org"),   QStringLiteral("discord.com"),
        QStringLiteral("netflix.com"),   QStringLiteral("spotify.com"),    QStringLiteral("hulu.com"),
        QStringLiteral("primevideo.com"), QStringLiteral("upwork.com"),    QStringLiteral("fiverr.com"),
        QStringLiteral("freelancer.com"), QStringLiteral("amazon.com"),    QStringLiteral("ebay.com"),
        QStringLiteral("aliexpress.com"), QStringLiteral("steampowered.com"), QStringLiteral("roblox.com"),
        QStringLiteral("epicgames.com")};
    return list;
}

// The names carry no extension. When they are passed to mergeFixed, they also match list entries
// ending in ".exe", because that comparison strips the extension.
const QStringList &desktopEmailApps()
{
    static const QStringList list = {
        QStringLiteral("outlook"),   QStringLiteral("olk"),       QStringLiteral("hxoutlook"),
        QStringLiteral("thunderbird"), QStringLiteral("betterbird"), QStringLiteral("mailspring"),
        QStringLiteral("mailclient"), QStringLiteral("mailbird"),  QStringLiteral("postbox"),
        QStringLiteral("bluemail"),  QStringLiteral("wlmail")};
    return list;
}

// missingUncoveredSites reports whichever of these neither list names.
const QStringList &uncoveredGitHubSites()
{
    // GitHub's browser editor and its gist site show no signed-in account to check.
    static const QStringList list = {QStringLiteral("github.dev"), QStringLiteral("gist.github.com")};
    return list;
}

// Computes edit distance with two rows. Each cell takes the cheapest of a deletion, an insertion
// or a substitution, so "ebay" to "ebey" is 1. The cost grows with a.size() × b.size().
int levenshtein(QStringView a, QStringView b)
{
    QList<int> previous(b.size() + 1);
    QList<int> current(b.size() + 1);
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
        }
        // Swapping reuses both rows. After the last row, previous holds the result; with an empty
        // a it still holds row 0, giving b.size().
        std::swap(previous, current);
    }
    return previous[b.size()];
}

namespace {
// The distance when it is at most `limit`, else limit + 1; stops as soon as a row exceeds the limit.
// Every list entry is measured against the well-known domains, so this runs often.
int boundedDistance(QStringView a, QStringView b, int limit)
{
    // Each step of length difference costs one edit, so a gap beyond the limit already settles the
    // answer.
    if (std::abs(int(a.size() - b.size())) > limit)
        return limit + 1;
    constexpr qsizetype Small = 64;
    // The stack rows hold 64 + 1 cells, so a longer b falls back to the row-list version.
    if (b.size() >= Small)
        return std::min(levenshtein(a, b), limit + 1);
    int previous[Small + 1];
    int current[Small + 1];
    for (qsizetype j = 0; j <= b.size(); ++j)
        previous[j] = int(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        current[0] = int(i);
        int rowMinimum = current[0];
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int substitute = previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, substitute});
            rowMinimum = std::min(rowMinimum, current[j]);
        }
        // No cell of the next row can be smaller than this row's minimum, so once every cell
        // exceeds the limit, the final distance must exceed it too.
        if (rowMinimum > limit)
            return limit + 1;
        std::copy(current, current + b.size() + 1, previous);
    }
    return std::min(previous[b.size()], limit + 1);
}

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The length of a leading scheme ("letter, then letters, digits, '+', '.' or '-', then '://"), or 0.
qsizetype schemeLength(QStringView s)
{
    if (s.isEmpty() || !isAsciiLetter(s[0]))
        return 0;
    qsizetype i = 1;
    while (i < s.size() && (isAsciiLetter(s[i]) || s[i].isDigit() || s[i] == QLatin1Char('+') ||
                            s[i] == QLatin1Char('.') || s[i] == QLatin1Char('-')))
        ++i;
    return s.mid(i).startsWith(QLatin1String("://")) ? i + 3 : 0;
}

bool startsWithWebScheme(QStringView s)
{
    return s.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
           s.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
}
} // namespace

namespace {
// One bit per character of a name (letters in either case share theirs). An edit adds, removes or swaps at
// most one character, so names within `limit` edits differ in at most 2 × limit bits: most well-known
// domains are ruled out with one XOR, without measuring the distance.
quint64 characterBits(QStringView s)
{
    quint64 bits = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        int bit = 0;
        if (u >= u'a' && u <= u'z')
            bit = u - u'a';
        else if (u >= u'A' && u <= u'Z')
            bit = u - u'A';
        else if (u >= u'0' && u <= u'9')
            bit = 26 + (u - u'0');
        else if (u == u'.')
            bit = 36;
        else if (u == u'-')
            bit = 37;
        else
            bit = 38 + u % 26;
        // 38 + u % 26 stays within 38 to 63, so every character lands inside the 64 bits;
        // unrelated characters may share a bit.
        bits |= quint64(1) << bit;
    }
    return bits;
}

// The number of bits set (without relying on the processor's own instruction).
int bitCount(quint64 x)
{
    // Standard parallel count: bits are summed in pairs, then in groups of four, then in bytes,
    // and the multiply adds the eight byte counts into the top byte.
    x = x - ((x >> 1) & 0x5555555555555555ULL);
    x = (x & 0x3333333333333333ULL) + ((x >> 2) & 0x3333333333333333ULL);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56);
}

// Holds one well-known domain with its bits computed ahead of time, so each candidate costs only
// an XOR and a count before any distance is measured.
struct KnownDomain {
    QString name;
    quint64 bits = 0;
    int limit = 0; // the largest distance that still names it
};

// The well-known domains by length, in list order: a name of length n is compared only with those of
// length n - 2 .. n + 2 (a longer gap is more edits than any limit allows).
constexpr qsizetype LongestCompared = 64;
const std::vector<KnownDomain> &knownDomainsNear(qsizetype length)
{
    // The table is built once, on the first call.
    static const std::vector<std::vector<KnownDomain>> byLength = [] {
        std::vector<std::vector<KnownDomain>> out(size_t(LongestCompared + 1));
        for (const QString &name : wellKnownDomains()) {
            // Names of up to 8 characters allow one edit and longer names two. For example,
            // "ebay.com" (8) is filed under lengths 7 to 9, and "vimeo.com" (9) under lengths 7 to
            // 11.
            const KnownDomain known{name, characterBits(name), name.size() <= 8 ? 1 : 2};
            for (qsizetype n = std::max<qsizetype>(0, name.size() - known.limit);
                 n <= std::min(LongestCompared, name.size() + known.limit); ++n)
                out[size_t(n)].push_back(known);
        }
        return out;
    }();
    static const std::vector<KnownDomain> none;
    // Lengths past 64 get the empty list, so typoSuggestion suggests nothing for them.
    return length <= LongestCompared ? byLength[size_t(length)] : none;
}
} // namespace

QString typoSuggestion(QStringView domain)
{
    const std::vector<KnownDomain> &candidates = knownDomainsNear(domain.size());
    if (candidates.empty())
        return {};
    const quint64 bits = characterBits(domain);
    const KnownDomain *best = nullptr;
    int bestDistance = 0;
    for (const KnownDomain &known : candidates) {
        // The bits are compared first because that is cheaper than comparing text. An exact match
        // ends the search with no suggestion, even if another name is near.
        if (bits == known.bits && domain == known.name)
            return {}; // a well-known domain itself
        // "youtub.com" against "youtube.com" differs in one bit, the 'e', which is within 2 × 2,
        // so the distance is measured.
        if (bitCount(bits ^ known.bits) > 2 * known.limit)
            continue;
        const int distance = boundedDistance(domain, known.name, known.limit);
        // Only a strictly smaller distance replaces the best, so ties go to the name listed
        // earlier; "youtub.com" is one edit from "youtube.com" and gets that suggestion.
        if (distance <= known.limit && (!best || distance < bestDistance)) {
            best = &known;
            bestDistance = distance;
        }
    }
    return best ? best->name : QString();
}

std::optional<DomainFinding> checkDomain(const QString &raw)
{
    const QString entry = raw.trimmed();
    // Blank lines and a lone "*" produce no finding.
    if (entry.isEmpty() || entry == QStringLiteral("*"))
        return std::nullopt;
    // Error findings carry true, and the typo warning further down carries false.
    const auto error = [&entry](const QString &message) { return DomainFinding{entry, message, true}; };
    // One pass for white space and a colon followed by a slash (this runs for every line of a list).
    bool colonSlash = false;
    for (qsizetype i = 0; i < entry.size(); ++i) {
        const QChar c = entry[i];
        if (c.isSpace())
            return error(QStringLiteral("contains a space — one domain per line"));
        colonSlash = colonSlash || (c == QLatin1Char(':') && i + 1 < entry.size() && entry[i + 1] == QLatin1Char('/'));
    }
    if (colonSlash && !startsWithWebScheme(entry))
        return error(QStringLiteral("looks like a mistyped address — use just the domain"));
    QStringView view(entry);
    // Any scheme is dropped, then one leading dot, so ".youtube.com" is checked as "youtube.com".
    view = view.mid(schemeLength(view));
    if (view.startsWith(QLatin1Char('.')))
        view = view.mid(1);
    // Before the first "/", then before the first "@", then before the first ":": before the first of any.
    for (qsizetype i = 0; i < view.size(); ++i) {
        const QChar c = view[i];
        if (c == QLatin1Char('/') || c == QLatin1Char('@') || c == QLatin1Char(':')) {
            view = view.left(i);
            break;
        }
    }
    // Lower-cased; a copy only when there is an upper-case letter.
    QString lowered;
    QStringView domain = view;
    if (std::any_of(view.cbegin(), view.cend(), [](QChar c) { return c.isUpper(); })) {
        lowered = view.toString().toLower();
        domain = lowered;
    }
    if (domain.isEmpty())
        return error(QStringLiteral("no domain in it"));
    if (!domain.contains(QLatin1Char('.')))
        return error(QStringLiteral("missing the ending, e.g. .com"));
    const bool allowed = std::all_of(domain.cbegin(), domain.cend(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
               c == QLatin1Char('.') || c == QLatin1Char('-');
    });
    // Only lower-case letters, digits, dots and hyphens pass; "a.com." and "-a.com" are rejected
    // here.
    if (!allowed || domain.startsWith(QLatin1Char('-')) || domain.endsWith(QLatin1Char('-')) ||
        domain.endsWith(QLatin1Char('.')))
        return error(QStringLiteral("not a valid domain"));
    // The suggestion is computed from the lower-cased domain, while the finding names the entry as
    // typed.
    const QString suggestion = typoSuggestion(domain);
    if (!suggestion.isEmpty())
        return DomainFinding{entry, QStringLiteral("did you mean %1?").arg(suggestion), false};
    return std::nullopt;
}

QList<DomainFinding> checkDomains(const QStringList &entries)
{
    QList<DomainFinding> errors;
    QList<DomainFinding> warnings;
    for (const QString &entry : entries) {
        // Errors come before warnings, and each group keeps list order.
        if (auto finding = checkDomain(entry))
            (finding->error ? errors : warnings).append(*finding);
    }
    return errors + warnings;
}

QVariantList findingsForView(const QList<DomainFinding> &findings)
{
    QVariantList list;
    for (const DomainFinding &f : findings) {
        // Each finding becomes a map holding "text" (the entry, a dash, then the message) and
        // "error", for a view to bind to.
        list.append(QVariantMap{{QStringLiteral("text"), f.entry + QStringLiteral(" — ") + f.message},
                                {QStringLiteral("error"), f.error}});
    }
    return list;
}

bool hasDomainError(const QList<DomainFinding> &findings)
{
    return std::any_of(findings.cbegin(), findings.cend(), [](const DomainFinding &f) { return f.error; });
}

namespace {
QString comparable(const QString &name)
{
    // Case, surrounding white space and a trailing ".exe" are ignored, so "Outlook.exe " and
    // "outlook" compare equal.
    QString s = name.trimmed().toLower();
    if (s.endsWith(QStringLiteral(".exe")))
        s.chop(4);
    return s;
}
} // namespace

QStringList mergeFixed(const QStringList &list, const QStringList &fixed)
{
    QSet<QString> present;
    for (const QString &entry : list)
        present.insert(comparable(entry));
    // The list is kept as it is, duplicates included. Fixed entries not yet present are appended
    // in their own order, and one repeated within fixed is added once.
    QStringList merged = list;
    for (const QString &entry : fixed) {
        if (!present.contains(comparable(entry))) {
            merged << entry;
            present.insert(comparable(entry));
        }
    }
    return merged;
}

QString mergeTooltip(const QStringList &fixed)
{
    return QStringLiteral("Adds: ") + fixed.join(QStringLiteral(", "));
}

QStringList missingUncoveredSites(const QStringList &blocked, const QStringList &allowed)
{
    const auto listed = [&blocked, &allowed](const QString &site) {
        const auto same = [&site](const QString &entry) {
            // Each entry is trimmed and compared case-insensitively, across both lists.
            return QStringView(entry).trimmed().compare(site, Qt::CaseInsensitive) == 0;
        };
        return std::any_of(blocked.cbegin(), blocked.cend(), same) || std::any_of(allowed.cbegin(), allowed.cend(), same);
    };
    QStringList missing;
    for (const QString &site : uncoveredGitHubSites()) {
        if (!listed(site))
            missing << site;
    }
    return missing;
}

bool sameAsSets(const QStringList &a, const QStringList &b)
{
    // Builds a fresh comparison indexed on b and updates it once with all of a. The result is true
    // when every entry of a matches some entry of b ignoring case and every distinct entry of b is
    // matched; so {"A", "a"} and {"a"} compare equal.
    return IncrementalSetComparison(b).update(a);
}

ListChange changeBetween(const QStringList &before, const QStringList &after)
{
    ListChange change;
    const qsizetype oldSize = before.size();
    const qsizetype newSize = after.size();
    // head counts the equal leading entries, and tail then counts equal trailing entries within
    // what head left, so the two never overlap. [a,b,c] to [a,x,c] gives head 1 and tail 1; [a,a]
    // to [a] gives head 1 and tail 0.
    while (change.head < oldSize && change.head < newSize && before[change.head] == after[change.head])
        ++change.head;
    while (change.tail < oldSize - change.head && change.tail < newSize - change.head &&
           before[oldSize - 1 - change.tail] == after[newSize - 1 - change.tail])
        ++change.tail;
    return change;
}

QList<DomainFinding> IncrementalDomainCheck::update(const QStringList &entries)
{
    // m_results keeps one entry per line of m_entries, so only the changed middle needs checking.
    const ListChange change = changeBetween(m_entries, entries);
    const qsizetype oldMiddle = m_entries.size() - change.head - change.tail;
    const qsizetype newMiddle = entries.size() - change.head - change.tail;
    // Results in place where a line was replaced; removed or inserted where the length changed.
    const qsizetype replaced = std::min(oldMiddle, newMiddle);
    // For [a,b,c] to [a,b,x,c], head is 2 and tail is 1, so the old middle is 0 and the new middle
    // is 1. Nothing is replaced, and one result is inserted at index 2.
    for (qsizetype i = change.head; i < change.head + replaced; ++i)
        m_results[size_t(i)] = checkDomain(entries[i]);
    const auto at = m_results.begin() + (change.head + replaced);
    if (oldMiddle > newMiddle) {
        m_results.erase(at, at + (oldMiddle - newMiddle));
    } else if (newMiddle > oldMiddle) {
        std::vector<std::optional<DomainFinding>> added;
        added.reserve(size_t(newMiddle - oldMiddle));
        for (qsizetype i = change.head + replaced; i < change.head + newMiddle; ++i)
            added.push_back(checkDomain(entries[i]));
        m_results.insert(at, std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
    }
    // This is the number of lines this call passed to checkDomain, replaced and inserted together.
    m_lastChecked = newMiddle;
    m_entries = entries;

    QList<DomainFinding> errors;
    QList<DomainFinding> warnings;
    // The findings are rebuilt from all stored results, errors first, each group in line order.
    for (const std::optional<DomainFinding> &finding : m_results) {
        if (finding)
            (finding->error ? errors : warnings).append(*finding);
    }
    return errors + warnings;
}

IncrementalSetComparison::IncrementalSetComparison(const QStringList &loaded)
{
    m_index.reserve(loaded.size());
    for (const QString &entry : loaded) {
        const QString key = entry.toLower();
        if (!m_index.contains(key)) // a repeated entry keeps its first number
            m_index.insert(key, m_index.size());
    }
    // m_uses counts how many current entries match each distinct loaded entry. All counts start at
    // zero, so nothing is covered before the first update.
    m_uses.assign(size_t(m_index.size()), 0);
}

void IncrementalSetComparison::count(const QString &entry, int by)
{
    const auto it = m_index.constFind(entry.toLower());
    if (it == m_index.cend()) {
        // m_outside counts entries that match nothing loaded, repeats included.
        m_outside += by;
        return;
    }
    qsizetype &uses = m_uses[size_t(*it)];
    // m_covered counts the distinct loaded entries in use: it rises when a count leaves zero and
    // falls when a count returns to zero.
    if (uses == 0 && by > 0)
        ++m_covered;
    uses += by;
    if (uses == 0)
        --m_covered;
}

bool IncrementalSetComparison::update(const QStringList &entries)
{
    const ListChange change = changeBetween(m_entries, entries);
    // Old middle entries are uncounted and new ones counted; the unchanged head and tail keep
    // their counts.
    for (qsizetype i = change.head; i < m_entries.size() - change.tail; ++i)
        count(m_entries[i], -1);
    for (qsizetype i = change.head; i < entries.size() - change.tail; ++i)
        count(entries[i], +1);
    // This is the number of lookups this call made: the old middle plus the new middle.
    m_lastLookedUp = (m_entries.size() - change.tail - change.head) + (entries.size() - change.tail - change.head);
    m_entries = entries;
    // The lists are equal as sets when no entry falls outside and every distinct loaded entry is
    // used at least once.
    return m_outside == 0 && m_covered == m_index.size();
}

std::optional<GuardReport> guardReportFrom(const QJsonObject &o)
{
    // A report without a string virtualMachineId is rejected. Other missing fields take the JSON
    // defaults: false, empty text or 0.
    if (!o.value(QStringLiteral("virtualMachineId")).isString())
        return std::nullopt;
    GuardReport r;
    r.virtualMachineId = o.value(QStringLiteral("virtualMachineId")).toString();
    r.isStale = o.value(QStringLiteral("isStale")).toBool();
    r.blockingMechanism = o.value(QStringLiteral("blockingMechanism")).toString();
    r.blockedDomainCount = qint64(o.value(QStringLiteral("blockedDomainCount")).toDouble());
    r.enforcementDowngradeReason = o.value(QStringLiteral("enforcementDowngradeReason")).toString();
    r.guardLastPlatformResult = o.value(QStringLiteral("guardLastPlatformResult")).toString();
    r.guardServiceState = o.value(QStringLiteral("guardServiceState")).toString();
    const QJsonValue logins = o.value(QStringLiteral("approvedGitHubLoginCount"));
    // The login count is taken only when it is a number; otherwise the field keeps its default.
    if (logins.isDouble())
        r.approvedGitHubLoginCount = qint64(logins.toDouble());
    return r;
}

GuardSummary summariseGuards(const std::optional<QList<GuardReport>> &reports)
{
    GuardSummary summary;
    // No list at all means loading failed, and an empty list means no machine has reported. Both
    // cases set attention and give a single line.
    if (!reports) {
        summary.attention = true;
        summary.lines << QStringLiteral("Could not load what the machines are reporting, so it is unknown whether this "
                                        "policy is in force. The policy itself is unaffected.");
        return summary;
    }
    if (reports->isEmpty()) {
        summary.attention = true;
        summary.lines << QStringLiteral("No machine has reported a guard yet. Saving this policy stores it, but nothing "
                                        "is enforcing it until a machine running the guard checks in.");
        return summary;
    }
    qsizetype fresh = 0, blocking = 0, silent = 0, refused = 0, unguarded = 0;
    QList<const GuardReport *> downgraded;
    for (const GuardReport &r : *reports) {
        const bool isRefused = r.guardLastPlatformResult == QStringLiteral("Unauthorized");
        const bool isUnguarded = r.guardServiceState == QStringLiteral("NotInstalled");
        // Refused and uninstalled guards are counted whether or not the report is stale. A stale
        // report counts as silent only when it is neither, so each machine is explained once.
        refused += isRefused;
        unguarded += isUnguarded;
        if (r.isStale) {
            silent += !isRefused && !isUnguarded;
            continue;
        }
        ++fresh;
        // A fresh machine counts as blocking when its mechanism is not "None" and it reports at
        // least one blocked domain.
        blocking += r.blockingMechanism != QStringLiteral("None") && r.blockedDomainCount > 0;
        if (!r.enforcementDowngradeReason.isEmpty())
            downgraded << &r;
    }
    const qsizetype total = reports->size();
    // Attention is also raised when any fresh machine is not blocking, even if nothing else is
    // wrong.
    summary.attention = silent > 0 || refused > 0 || unguarded > 0 || blocking < fresh;
    // Take three reports: one fresh and blocking, one stale, and one fresh with mechanism "None".
    // That gives fresh 2, blocking 1 and silent 1, and the line "1 of 3 machines are blocking
    // websites right now — 1 has stopped reporting, so its state is unknown."
    QString first = QStringLiteral("%1 of %2%3 blocking websites right now")
                        .arg(blocking)
                        .arg(total)
                        .arg(total == 1 ? QStringLiteral(" machine is") : QStringLiteral(" machines are"));
    if (silent > 0) {
        first += QStringLiteral(" — %1%2 stopped reporting, so%3 state is unknown")
                     .arg(silent)
                     .arg(silent == 1 ? QStringLiteral(" has") : QStringLiteral(" have"))
                     .arg(silent == 1 ? QStringLiteral(" its") : QStringLiteral(" their"));
    }
    summary.lines << first + QLatin1Char('.');
    if (!downgraded.isEmpty()) {
        // Only the first downgraded machine's reason is quoted, however many there are.
        summary.lines << QStringLiteral("%1%2 not running the mode this page asks for: %3")
                             .arg(downgraded.size())
                             .arg(downgraded.size() == 1 ? QStringLiteral(" machine is") : QStringLiteral(" machines are"))
                             .arg(downgraded.first()->enforcementDowngradeReason);
    }
    if (refused > 0) {
        summary.lines << QStringLiteral("%1%2 being refused by the platform and%3 enforcing nothing. This clears itself: "
                                        "the guard discards a credential refused three times running, and the agent "
                                        "re-issues one within the half hour.")
                             .arg(refused)
                             .arg(refused == 1 ? QStringLiteral(" machine's guard is") : QStringLiteral(" machines' guards are"))
                             .arg(refused == 1 ? QStringLiteral(" is") : QStringLiteral(" are"));
    }
    if (unguarded > 0) {
        summary.lines << QStringLiteral("%1%2 an agent but no guard installed, so nothing on %3 is enforcing this "
                                        "policy. Re-run the suite installer there.")
                             .arg(unguarded)
                             .arg(unguarded == 1 ? QStringLiteral(" machine has") : QStringLiteral(" machines have"))
                             .arg(unguarded == 1 ? QStringLiteral("it") : QStringLiteral("them"));
    }
    return summary;
}

} // namespace korvane::policies
