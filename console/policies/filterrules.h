#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace korvane::policies {

/// List text to entries: one per line (and per comma when `commasSeparate`), trimmed, empty ones dropped.
QStringList parseList(const QString &text, bool commasSeparate);
QString joinList(const QStringList &entries);

/// One problem with a website entry: "{entry} — {message}"; errors block saving, warnings do not.
struct DomainFinding {
    QString entry;
    QString message;
    bool error = false;
    bool operator==(const DomainFinding &) const = default;
};

/// Checks each entry of a website list (skipping empty ones and "*"); errors first, then warnings, each in
/// list order.
QList<DomainFinding> checkDomains(const QStringList &entries);
/// The check of one entry; nothing when it passes.
std::optional<DomainFinding> checkDomain(const QString &entry);
bool hasDomainError(const QList<DomainFinding> &findings);
/// Findings as the views show them: [{text: "entry — message", error}].
QVariantList findingsForView(const QList<DomainFinding> &findings);

/// Insert, delete and substitute each cost 1.
int levenshtein(QStringView a, QStringView b);
/// The well-known domain a normalised name is probably a typo of, or empty.
QString typoSuggestion(const QString &domain);

const QStringList &wellKnownDomains();
const QStringList &desktopEmailApps();
const QStringList &uncoveredGitHubSites();

/// Appends each fixed entry not yet present (compared trimmed, lower-cased, without a trailing ".exe"),
/// keeping the list's entries and order.
QStringList mergeFixed(const QStringList &list, const QStringList &fixed);
/// "Adds: a, b, c"
QString mergeTooltip(const QStringList &fixed);
/// The uncovered GitHub sites in neither list (trimmed, any case).
QStringList missingUncoveredSites(const QStringList &blocked, const QStringList &allowed);

/// The global panel's comparison: as sets of lower-cased entries.
bool sameAsSets(const QStringList &a, const QStringList &b);

/// What one guard reported, as the summary reads it.
struct GuardReport {
    QString virtualMachineId;
    bool isStale = false;
    QString blockingMechanism;
    qint64 blockedDomainCount = 0;
    QString enforcementDowngradeReason;
    QString guardLastPlatformResult;
    QString guardServiceState;
    std::optional<qint64> approvedGitHubLoginCount;
};
std::optional<GuardReport> guardReportFrom(const QJsonObject &object);

struct GuardSummary {
    bool attention = false;
    QStringList lines;
};
/// The summary above the global filter's lists; `reports` is empty when reading them failed.
GuardSummary summariseGuards(const std::optional<QList<GuardReport>> &reports);

} // namespace korvane::policies
