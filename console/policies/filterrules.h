#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <vector>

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
QString typoSuggestion(QStringView domain);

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

/// Where a list changed: the entries kept at its start (`head`) and at its end (`tail`); what lies between
/// was replaced.
struct ListChange {
    qsizetype head = 0;
    qsizetype tail = 0;
};
ListChange changeBetween(const QStringList &before, const QStringList &after);

/// The domain check of a list that is edited a keystroke at a time: entries unchanged at either end of
/// the list keep their earlier result, so an edit re-checks only what lies between.
class IncrementalDomainCheck {
public:
    /// The findings of `entries`, as `checkDomains` gives them.
    QList<DomainFinding> update(const QStringList &entries);
    /// How many entries the last update checked (for tests and benchmarks).
    qsizetype lastChecked() const { return m_lastChecked; }

private:
    QStringList m_entries;
    std::vector<std::optional<DomainFinding>> m_results;
    qsizetype m_lastChecked = 0;
};

/// `sameAsSets` against a loaded list for a list edited a keystroke at a time: it counts how many edited
/// entries are each member of the loaded set, and how many are none, so an edit looks up only the entries
/// it replaced.
class IncrementalSetComparison {
public:
    explicit IncrementalSetComparison(const QStringList &loaded = {});
    /// Whether `entries`, lower-cased, make exactly the loaded set.
    bool update(const QStringList &entries);
    /// How many entries the last update looked up (for tests and benchmarks).
    qsizetype lastLookedUp() const { return m_lastLookedUp; }

private:
    void count(const QString &entry, int by);

    QHash<QString, qsizetype> m_index; // lower-cased loaded entry -> its number
    std::vector<qsizetype> m_uses;     // per loaded member: how many edited entries are it
    qsizetype m_covered = 0;           // loaded members with a use
    qsizetype m_outside = 0;           // edited entries that are no loaded member
    QStringList m_entries;
    qsizetype m_lastLookedUp = 0;
};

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
