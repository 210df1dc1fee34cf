/*
 * Normalises and checks domain names and reads pasted domain lists. parseDomain lower-cases and
 * trims the text, strips a "*." prefix and one trailing dot, converts non-ASCII names with
 * QUrl::toAce, and then validates length and labels. parseImport splits text into lines, sends
 * each through parseDomain, and drops repeats and names the listed callback reports. isWithin
 * matches a domain against a suffix only at a label boundary.
 */
#include "demo/dnsfilter/dnsdomains.h"

#include <QSet>
#include <QUrl>

namespace korvane::demo::dns {

namespace {
bool validLabel(QStringView label)
{
    // Only lower-case letters pass the check below, so callers must lower-case first, as
    // parseDomain does.
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (QChar c : label) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'-'))
            return false;
    }
    return true;
}
} // namespace

std::optional<DomainName> parseDomain(const QString &text)
{
    QString name = text.trimmed().toLower();
    DomainName result;
    if (name.startsWith(QStringLiteral("*."))) {
        result.includeSubdomains = true;
        name.remove(0, 2);
    }
    // Only one trailing dot is removed. "example.com.." keeps a dot, leaving an empty last label
    // that validLabel rejects.
    if (name.endsWith(u'.'))
        name.chop(1);
    if (name.isEmpty())
        return std::nullopt;
    bool ascii = true;
    for (QChar c : name)
        ascii = ascii && c.unicode() < 128;
    if (!ascii) {
        const QByteArray ace = QUrl::toAce(name);
        if (ace.isEmpty())
            return std::nullopt;
        name = QString::fromLatin1(ace).toLower();
    }
    // The 253-character limit is checked after ACE conversion, so it applies to the encoded
    // length.
    if (name.size() > 253)
        return std::nullopt;
    const QList<QStringView> labels = QStringView(name).split(u'.');
    if (labels.size() < 2)
        return std::nullopt;
    for (QStringView label : labels) {
        if (!validLabel(label))
            return std::nullopt;
    }
    result.domain = name;
    return result;
}

// Example: "a.example.com" against "example.com" checks index 13-11-1=1, which is ".", so it is
// true. "badexample.com" checks index 2, which is "d", so it is false. The comparison is
// case-sensitive.
bool isWithin(const QString &domain, const QString &suffix)
{
    return domain == suffix ||
           (domain.size() > suffix.size() && domain.endsWith(suffix) &&
            domain.at(domain.size() - suffix.size() - 1) == u'.');
}

ImportParse parseImport(const QString &text, const QString &defaultReason,
                        const std::function<bool(const DomainName &)> &listed)
{
    ImportParse parse;
    QSet<QString> seen;
    int lineNumber = 0;
    qsizetype start = 0;
    const qsizetype length = text.size();
    // The <= lets a final empty line after a trailing break, or an empty text, run once as a blank
    // line. lineNumber counts blank and comment lines too, so invalid entries report their real
    // line.
    while (start <= length) {
        qsizetype end = start;
        while (end < length && text.at(end) != u'\n' && text.at(end) != u'\r')
            ++end;
        ++lineNumber;
        const QString raw = text.mid(start, end - start);
        // CRLF is one break.
        start = end + ((end + 1 < length && text.at(end) == u'\r' && text.at(end + 1) == u'\n') ? 2 : 1);
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        const qsizetype comma = line.indexOf(u',');
        const QString domainText = comma < 0 ? line : line.left(comma);
        QString reason = comma < 0 ? QString() : line.mid(comma + 1).trimmed();
        if (reason.isEmpty())
            reason = defaultReason;
        const std::optional<DomainName> name = parseDomain(domainText);
        if (!name) {
            parse.invalid.append(QStringLiteral("line %1: %2").arg(lineNumber).arg(line));
            continue;
        }
        // Duplicates are keyed by display(), so "*.x.com" and "x.com" count as two different
        // entries.
        const QString key = name->display();
        if (seen.contains(key) || listed(*name)) {
            ++parse.skipped;
            continue;
        }
        seen.insert(key);
        parse.accepted.append({*name, reason});
    }
    return parse;
}

} // namespace korvane::demo::dns
