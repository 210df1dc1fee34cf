#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::demo::dns {

// A domain as the lists store it: lower case, ASCII (international names in their ACE form), without a
// trailing dot; a leading "*." becomes `includeSubdomains`.
struct DomainName {
    QString domain;
    bool includeSubdomains = false;
    QString display() const { return includeSubdomains ? QStringLiteral("*.") + domain : domain; }
};

// Nothing when the text is not a domain: at least two labels of 1–63 letters, digits and inner hyphens,
// 253 characters at most.
std::optional<DomainName> parseDomain(const QString &text);

// Whether `domain` is `suffix` or lies under it.
bool isWithin(const QString &domain, const QString &suffix);

struct ImportLine {
    DomainName name;
    QString reason; // the line's own reason, else the default
};

struct ImportParse {
    QList<ImportLine> accepted; // in text order, each domain once
    int skipped = 0;            // repeated in the text or already listed
    QStringList invalid;        // "line {n}: {text}"
};

inline constexpr qsizetype ImportMaxBytes = 16 * 1024 * 1024;
inline constexpr int ImportMaxLines = 200000;

// Reads pasted text: one entry per line (CR, LF or CRLF), trimmed; blank lines and lines starting with
// "#" are ignored; "domain,reason" splits at the first comma, and an empty reason takes `defaultReason`.
// `listed` tells whether a name is already on the list.
ImportParse parseImport(const QString &text, const QString &defaultReason,
                        const std::function<bool(const DomainName &)> &listed);

} // namespace korvane::demo::dns
