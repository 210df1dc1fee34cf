/*
 * Holds the fixed list of audit event type names that the audit seed and the audit filters draw
 * on. The names are grouped under the headings of the console's filter groups. Other code compares
 * these strings exactly, so a name changed here must also change wherever a type is tested by
 * name.
 */
#include "demo/security/audittypes.h"

namespace korvane::demo {

// A function-local static, so the list is built once on first use with thread-safe initialisation,
// and the returned reference stays valid for the rest of the program.
const QStringList &auditEventTypes()
{
    // Order matters: seedAuditTrail gives its first events these types in this order. The type
    // names tested by name in the seed's result and actor rules must appear here unchanged.
    static const QStringList types = {
        // Sign-in and administrators
        QStringLiteral("AdminLoginSucceeded"), QStringLiteral("AdminLoginFailed"), QStringLiteral("AdminLogout"),
        QStringLiteral("SessionExpiredInactivity"), QStringLiteral("AdministratorCreated"),
        QStringLiteral("AdministratorDisabled"), QStringLiteral("AdministratorEnabled"),
        QStringLiteral("AdministratorPasswordReset"), QStringLiteral("PasswordChanged"),
        // Viewing
        QStringLiteral("StreamRequested"), QStringLiteral("StreamAuthorized"), QStringLiteral("StreamDenied"),
        QStringLiteral("StreamStarted"), QStringLiteral("StreamStopped"), QStringLiteral("FullScreenEntered"),
        QStringLiteral("FullScreenExited"), QStringLiteral("DisplayChanged"), QStringLiteral("QualityChanged"),
        QStringLiteral("ConnectionLost"), QStringLiteral("ConnectionRestored"),
        // Agent and configuration
        QStringLiteral("AgentStarted"), QStringLiteral("AgentStopped"), QStringLiteral("AgentUpdated"),
        QStringLiteral("ConfigurationChanged"), QStringLiteral("ExportAction"),
        // Media and data deletion
        QStringLiteral("RecordingDeleted"), QStringLiteral("RecordingsBulkDeleted"),
        QStringLiteral("RecordingRetentionSwept"), QStringLiteral("ScreenshotDeleted"),
        QStringLiteral("ScreenshotsBulkDeleted"), QStringLiteral("ScreenshotRetentionSwept"),
        QStringLiteral("SupportMessageDeleted"), QStringLiteral("SupportConversationDeleted"),
        QStringLiteral("DataRetentionPolicyChanged"), QStringLiteral("DataDeletionJobQueued"),
        QStringLiteral("DataDeletionJobCompleted"), QStringLiteral("DataDeletionJobFailed"),
        QStringLiteral("StorageDeletionRetriesExhausted"), QStringLiteral("StorageOrphansReconciled"),
        // Data permissions
        QStringLiteral("AdministratorCapabilitiesChanged"),
        // DNS filtering
        QStringLiteral("KorvaneDnsGitHubResourceAdded"), QStringLiteral("KorvaneDnsGitHubResourceUpdated"),
        QStringLiteral("KorvaneDnsGitHubResourceRemoved"), QStringLiteral("KorvaneDnsGitHubSettingsUpdated"),
        QStringLiteral("KorvaneDnsListEntryAdded"), QStringLiteral("KorvaneDnsListEntryUpdated"),
        QStringLiteral("KorvaneDnsListEntryRemoved"), QStringLiteral("KorvaneDnsListImported"),
        QStringLiteral("KorvaneDnsListSeeded"), QStringLiteral("KorvaneDnsServiceRuleSet"),
        QStringLiteral("KorvaneDnsServiceRuleUpdated"), QStringLiteral("KorvaneDnsServiceRuleRemoved"),
        QStringLiteral("KorvaneDnsCatalogSeeded"), QStringLiteral("KorvaneDnsServiceAdded"),
        QStringLiteral("KorvaneDnsServiceUpdated"), QStringLiteral("KorvaneDnsServiceRemoved"),
        QStringLiteral("KorvaneDnsCategoryAdded"), QStringLiteral("KorvaneDnsSettingsChanged"),
        QStringLiteral("KorvaneDnsPolicyCreated"), QStringLiteral("KorvaneDnsPolicyVersioned"),
        QStringLiteral("KorvaneDnsPolicyRenamed"), QStringLiteral("KorvaneDnsPolicyRemoved"),
        QStringLiteral("KorvaneDnsPolicyAssigned"), QStringLiteral("KorvaneDnsPolicyUnassigned"),
        // Security and network identity
        QStringLiteral("SecurityViolationReported"), QStringLiteral("SecurityViolationCleared"),
        QStringLiteral("TailscaleAddressChanged"), QStringLiteral("TailscaleMismatchDismissed"),
    };
    // Callers get a reference and never a copy, so no caller can change the list.
    return types;
}

} // namespace korvane::demo
