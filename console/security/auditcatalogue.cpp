/*
 * Holds the fixed catalogue of audit event type names and turns a type or a result into display
 * text. `auditEventTypes` returns one list built on first use. `auditEventLabel` looks first in a
 * private table of hand-written labels. Failing that, it spaces out a name only when the name is
 * in that list. `auditResultTone` maps a result word to a colour name. The functions keep no
 * changing state: each table is a function-local static, which C++ initialises once, safely across
 * threads, and which lives until the program ends.
 */
#include "console/security/auditcatalogue.h"

#include <QHash>

namespace korvane::security {

const QStringList &auditEventTypes()
{
    // Built on the first call and shared by reference afterwards. A new type added here gets its
    // spaced-out label automatically unless it also needs an entry in ownLabels. A type the server
    // sends but this list lacks is shown raw by auditEventLabel.
    static const QStringList types = {
        QStringLiteral("AdminLoginSucceeded"),
        QStringLiteral("AdminLoginFailed"),
        QStringLiteral("AdminLogout"),
        QStringLiteral("SessionExpiredInactivity"),
        QStringLiteral("AdministratorCreated"),
        QStringLiteral("AdministratorDisabled"),
        QStringLiteral("AdministratorEnabled"),
        QStringLiteral("AdministratorPasswordReset"),
        QStringLiteral("PasswordChanged"),
        QStringLiteral("StreamRequested"),
        QStringLiteral("StreamAuthorized"),
        QStringLiteral("StreamDenied"),
        QStringLiteral("StreamStarted"),
        QStringLiteral("StreamStopped"),
        QStringLiteral("FullScreenEntered"),
        QStringLiteral("FullScreenExited"),
        QStringLiteral("DisplayChanged"),
        QStringLiteral("QualityChanged"),
        QStringLiteral("ConnectionLost"),
        QStringLiteral("ConnectionRestored"),
        QStringLiteral("AgentStarted"),
        QStringLiteral("AgentStopped"),
        QStringLiteral("AgentUpdated"),
        QStringLiteral("ConfigurationChanged"),
        QStringLiteral("ExportAction"),
        QStringLiteral("RecordingDeleted"),
        QStringLiteral("RecordingsBulkDeleted"),
        QStringLiteral("RecordingRetentionSwept"),
        QStringLiteral("ScreenshotDeleted"),
        QStringLiteral("ScreenshotsBulkDeleted"),
        QStringLiteral("ScreenshotRetentionSwept"),
        QStringLiteral("SupportMessageDeleted"),
        QStringLiteral("SupportConversationDeleted"),
        QStringLiteral("DataRetentionPolicyChanged"),
        QStringLiteral("DataDeletionJobQueued"),
        QStringLiteral("DataDeletionJobCompleted"),
        QStringLiteral("DataDeletionJobFailed"),
        QStringLiteral("StorageDeletionRetriesExhausted"),
        QStringLiteral("StorageOrphansReconciled"),
        QStringLiteral("AdministratorCapabilitiesChanged"),
        QStringLiteral("KorvaneDnsGitHubResourceAdded"),
        QStringLiteral("KorvaneDnsGitHubResourceUpdated"),
        QStringLiteral("KorvaneDnsGitHubResourceRemoved"),
        QStringLiteral("KorvaneDnsGitHubSettingsUpdated"),
        QStringLiteral("KorvaneDnsListEntryAdded"),
        QStringLiteral("KorvaneDnsListEntryUpdated"),
        QStringLiteral("KorvaneDnsListEntryRemoved"),
        QStringLiteral("KorvaneDnsListImported"),
        QStringLiteral("KorvaneDnsListSeeded"),
        QStringLiteral("KorvaneDnsServiceRuleSet"),
        QStringLiteral("KorvaneDnsServiceRuleUpdated"),
        QStringLiteral("KorvaneDnsServiceRuleRemoved"),
        QStringLiteral("KorvaneDnsCatalogSeeded"),
        QStringLiteral("KorvaneDnsServiceAdded"),
        QStringLiteral("KorvaneDnsServiceUpdated"),
        QStringLiteral("KorvaneDnsServiceRemoved"),
        QStringLiteral("KorvaneDnsCategoryAdded"),
        QStringLiteral("KorvaneDnsSettingsChanged"),
        QStringLiteral("KorvaneDnsPolicyCreated"),
        QStringLiteral("KorvaneDnsPolicyVersioned"),
        QStringLiteral("KorvaneDnsPolicyRenamed"),
        QStringLiteral("KorvaneDnsPolicyRemoved"),
        QStringLiteral("KorvaneDnsPolicyAssigned"),
        QStringLiteral("KorvaneDnsPolicyUnassigned"),
        QStringLiteral("SecurityViolationReported"),
        QStringLiteral("SecurityViolationCleared"),
        QStringLiteral("TailscaleAddressChanged"),
        QStringLiteral("TailscaleMismatchDismissed"),
    };
    // The reference stays valid for the whole program, so callers may hold it without copying.
    return types;
}

namespace {
// The types whose label is not their spaced-out name.
const QHash<QString, QString> &ownLabels()
{
    // Keys must match the spellings in auditEventTypes exactly, since a lookup miss silently falls
    // back to spacing. This table is consulted before the known-type check, so an entry here
    // labels a type even if it were missing from auditEventTypes.
    static const QHash<QString, QString> labels = {
        {QStringLiteral("SessionExpiredInactivity"), QStringLiteral("Session Expired (Inactivity)")},
        {QStringLiteral("FullScreenEntered"), QStringLiteral("Full-Screen Entered")},
        {QStringLiteral("FullScreenExited"), QStringLiteral("Full-Screen Exited")},
        {QStringLiteral("RecordingRetentionSwept"), QStringLiteral("Recordings Auto-Deleted (Retention)")},
        {QStringLiteral("ScreenshotRetentionSwept"), QStringLiteral("Screenshots Auto-Deleted (Retention)")},
        {QStringLiteral("SupportMessageDeleted"), QStringLiteral("Message Deleted")},
        {QStringLiteral("SupportConversationDeleted"), QStringLiteral("Conversation Deleted")},
        {QStringLiteral("DataRetentionPolicyChanged"), QStringLiteral("Retention Policy Changed")},
        {QStringLiteral("DataDeletionJobQueued"), QStringLiteral("Deletion Job Queued")},
        {QStringLiteral("DataDeletionJobCompleted"), QStringLiteral("Deletion Job Completed")},
        {QStringLiteral("DataDeletionJobFailed"), QStringLiteral("Deletion Job Failed")},
        {QStringLiteral("StorageDeletionRetriesExhausted"), QStringLiteral("Storage Deletion Retrying")},
        {QStringLiteral("StorageOrphansReconciled"), QStringLiteral("Orphaned Files Cleaned Up")},
        {QStringLiteral("AdministratorCapabilitiesChanged"), QStringLiteral("Data Permissions Changed")},
        {QStringLiteral("KorvaneDnsGitHubResourceAdded"), QStringLiteral("KorvaneDNS: GitHub Resource Approved")},
        {QStringLiteral("KorvaneDnsGitHubResourceUpdated"), QStringLiteral("KorvaneDNS: GitHub Resource Changed")},
        {QStringLiteral("KorvaneDnsGitHubResourceRemoved"), QStringLiteral("KorvaneDNS: GitHub Resource Removed")},
        {QStringLiteral("KorvaneDnsGitHubSettingsUpdated"), QStringLiteral("KorvaneDNS: GitHub Access Mode Changed")},
        {QStringLiteral("KorvaneDnsListEntryAdded"), QStringLiteral("KorvaneDNS: List Rule Added")},
        {QStringLiteral("KorvaneDnsListEntryUpdated"), QStringLiteral("KorvaneDNS: List Rule Changed")},
        {QStringLiteral("KorvaneDnsListEntryRemoved"), QStringLiteral("KorvaneDNS: List Rule Removed")},
        {QStringLiteral("KorvaneDnsListImported"), QStringLiteral("KorvaneDNS: List Imported")},
        {QStringLiteral("KorvaneDnsListSeeded"), QStringLiteral("KorvaneDNS: Default Denylist Loaded")},
        {QStringLiteral("KorvaneDnsServiceRuleSet"), QStringLiteral("KorvaneDNS: Service/Category Blocked or Allowed")},
        {QStringLiteral("KorvaneDnsServiceRuleUpdated"), QStringLiteral("KorvaneDNS: Service/Category Rule Changed")},
        {QStringLiteral("KorvaneDnsServiceRuleRemoved"), QStringLiteral("KorvaneDNS: Service/Category Rule Cleared")},
        {QStringLiteral("KorvaneDnsCatalogSeeded"), QStringLiteral("KorvaneDNS: Default Catalog Loaded")},
        {QStringLiteral("KorvaneDnsServiceAdded"), QStringLiteral("KorvaneDNS: Service Added")},
        {QStringLiteral("KorvaneDnsServiceUpdated"), QStringLiteral("KorvaneDNS: Service Updated")},
        {QStringLiteral("KorvaneDnsServiceRemoved"), QStringLiteral("KorvaneDNS: Service Removed")},
        {QStringLiteral("KorvaneDnsCategoryAdded"), QStringLiteral("KorvaneDNS: Category Added")},
        {QStringLiteral("KorvaneDnsSettingsChanged"), QStringLiteral("KorvaneDNS: Settings Changed")},
        {QStringLiteral("KorvaneDnsPolicyCreated"), QStringLiteral("KorvaneDNS: Policy Created")},
        {QStringLiteral("KorvaneDnsPolicyVersioned"), QStringLiteral("KorvaneDNS: Policy Version Published")},
        {QStringLiteral("KorvaneDnsPolicyRenamed"), QStringLiteral("KorvaneDNS: Policy Renamed")},
        {QStringLiteral("KorvaneDnsPolicyRemoved"), QStringLiteral("KorvaneDNS: Policy Removed")},
        {QStringLiteral("KorvaneDnsPolicyAssigned"), QStringLiteral("KorvaneDNS: Policy Assigned")},
        {QStringLiteral("KorvaneDnsPolicyUnassigned"), QStringLiteral("KorvaneDNS: Policy Unassigned")},
        {QStringLiteral("SecurityViolationReported"), QStringLiteral("Security Incident Reported")},
        {QStringLiteral("SecurityViolationCleared"), QStringLiteral("Security Incident Cleared")},
        {QStringLiteral("TailscaleAddressChanged"), QStringLiteral("VM Tailscale IP Changed")},
        {QStringLiteral("TailscaleMismatchDismissed"), QStringLiteral("Tailscale Binding Warning Dismissed")},
    };
    return labels;
}
} // namespace

QString auditEventLabel(const QString &type)
{
    // An empty type gets the same dash placeholder that shortId uses for a missing id, so blank
    // cells look alike across columns.
    if (type.isEmpty())
        return QStringLiteral("—");
    // The lookup result is compared with cend of the same static hash. constFind keeps the shared
    // table untouched.
    if (const auto own = ownLabels().constFind(type); own != ownLabels().cend())
        return *own;
    // Unknown types are returned verbatim rather than spaced out, so a name the client does not
    // know is shown exactly as the server sent it.
    if (!auditEventTypes().contains(type))
        return type;
    QString label;
    // The extra 8 characters leave room for the inserted spaces. A name needing more spaces still
    // works; the string just grows.
    label.reserve(type.size() + 8);
    for (qsizetype i = 0; i < type.size(); ++i) {
        // A space goes in only where a lower-case letter is followed by a capital. For example,
        // "AdminLoginFailed" splits at n→L and n→F, giving "Admin Login Failed". Consecutive
        // capitals, digits and the first character never get a space before them.
        if (i > 0 && type.at(i).isUpper() && type.at(i - 1).isLower())
            label += QLatin1Char(' ');
        label += type.at(i);
    }
    return label;
}

QString auditResultTone(const QString &result)
{
    // The comparison is made on a lower-cased copy, so "Success", "SUCCESS" and "success" all give
    // green.
    const QString r = result.toLower();
    if (r == QStringLiteral("success"))
        return QStringLiteral("green");
    if (r == QStringLiteral("denied") || r == QStringLiteral("failed"))
        return QStringLiteral("red");
    if (r == QStringLiteral("abandoned"))
        return QStringLiteral("amber");
    // Every other value, including an empty or unexpected result, falls back to the neutral tone.
    return QStringLiteral("grey");
}

} // namespace korvane::security
