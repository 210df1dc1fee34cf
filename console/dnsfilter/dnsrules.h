#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::dnsfilter {

// One section of the KorvaneDNS entry view.
struct DnsSection {
    QString id;
    QString tab;
    QString label;
    QString blurb;
    QString need; // the capability that makes it visible
};

struct DnsTab {
    QString id;
    QString label;
};

const QList<DnsSection> &dnsSections();
const QList<DnsTab> &dnsTabs();
const DnsSection *findSection(const QString &id);
bool isKnownTab(const QString &id);

// What the administrator holds, as far as it is known: until the set has loaded, everything counts as held.
struct DnsPermissions {
    bool loaded = false;
    QSet<QString> capabilities;
    bool holds(const QString &capability) const { return !loaded || capabilities.contains(capability); }
};

bool sectionPermitted(const DnsSection &section, const DnsPermissions &permissions);
bool tabPermitted(const QString &tab, const DnsPermissions &permissions);

struct DnsNavState {
    QString tab = QStringLiteral("overview");
    QString section;
    bool operator==(const DnsNavState &) const = default;
};

// The stored "tab|section" value; else the older stored section id; else the overview.
DnsNavState restoreNavigation(const QString &stored, const QString &olderSection);
QString navigationValue(const DnsNavState &state);
// The state moved to what may be shown; nothing when no tab is permitted.
std::optional<DnsNavState> correctNavigation(const DnsNavState &state, const DnsPermissions &permissions);

// "a · b · c" and " +N" for the rest.
QString domainPreview(const QStringList &domains);
// How an entry's scope reads: "Everyone", its label, else "One machine" or "One employee".
QString entryScopeText(int level, const QString &label);
// "Until …" or, once past, "Expired …", in local time; empty without an expiry.
QString expiryText(const QDateTime &expiresUtc, const QDateTime &now, bool *expired = nullptr);
QString importNotice(int added, int skipped, const QStringList &invalid);
QString countNoun(qint64 n, const QString &singular, const QString &plural);

// Sizes typed in MB for the file-transfer cap.
struct SizeCap {
    qint64 bytes = 0;
    QString error; // empty when valid
};
SizeCap bytesFromMegabytes(const QString &text);
QString megabytesFromBytes(qint64 bytes);
// File types typed as text: split at commas and line breaks, trimmed, leading dots removed, lower case.
QStringList parseTypeList(const QString &text);
// Domains typed for a custom service: split at commas and line breaks, trimmed.
QStringList parseDomainList(const QString &text);
// The field error for a GitHub address, empty when it may be sent.
QString gitHubUrlError(const QString &url);
// "DnsBypassAttempt" → "Bypass Attempt".
QString incidentLabel(const QString &kind);
// The retention choices: presets plus the current value, ascending, once each.
QList<int> retentionChoices(int current, const QList<int> &presets);
// "KorvaneDNS is enabled for 3 monitored machines." (`enabled` unknown → "…").
QString moduleStatusLine(std::optional<bool> enabled, int machines);
QString bulkNotice(int applied, int failed, bool block);

} // namespace korvane::dnsfilter
