/*
 * Describes the monitoring switches and reads and writes them. A single static table holds every
 * switch, with its group, label, description and a sensitive flag, in display order. A key list is
 * built from that table, and every other function loops over that list. Parsing, the JSON body
 * sent on save, counting and comparing therefore cover exactly the switches in the table. Extra
 * keys in a map or in a server answer are ignored. Keys missing from a map read as false.
 */
#include "console/policies/monitoringpolicy.h"

#include "console/ui/formats.h"

#include <cmath>

namespace korvane::policies {

namespace {
// Appended to the audio and remote-control descriptions, so both share one wording.
const QString ConsentNote = QStringLiteral("Also needs the employee's consent — this toggle alone does nothing.");
} // namespace

const QList<ToggleGroup> &toggleGroups()
{
    // A function-local static is built once, on first call, and C++ makes that first build
    // thread-safe. The optional fourth member of an entry is the sensitive flag, and only some
    // entries set it to true.
    static const QList<ToggleGroup> groups = {
        {QStringLiteral("Screen monitoring"),
         {{QStringLiteral("screenStreaming"), QStringLiteral("Live screen streaming"),
           QStringLiteral("Real-time view of the employee screen in the monitoring grid.")},
          {QStringLiteral("screenRecording"), QStringLiteral("Screen recording"),
           QStringLiteral("Record 2-minute clips every 12 minutes to storage for later review. Stops nightly 9:00 PM – "
                          "2:00 AM Eastern unless Night recording is on.")},
          {QStringLiteral("nightRecording"), QStringLiteral("Night recording (9 PM – 2 AM Eastern)"),
           QStringLiteral("Keep recording through the nightly no-recording window. Off by default; only applies while "
                          "Screen recording is on.")},
          {QStringLiteral("activityLogging"), QStringLiteral("Activity logging"),
           QStringLiteral("Track the active application and website, with time spent.")},
          {QStringLiteral("periodicScreenshots"), QStringLiteral("Periodic screenshots"),
           QStringLiteral("Capture labelled task screenshots that feed the daily report.")}}},
        {QStringLiteral("Access & device control"),
         {{QStringLiteral("urlFiltering"), QStringLiteral("URL / website filtering"),
           QStringLiteral("Block the listed websites in every Chromium browser. Allowed entries are exceptions "
                          "underneath a broader block, not a permit-list.")},
          {QStringLiteral("gitHubAccountRestriction"), QStringLiteral("GitHub account restriction"),
           QStringLiteral("Allow only approved KorvaneTeam GitHub identities.")},
          {QStringLiteral("chromeOnly"), QStringLiteral("Chrome only (block other browsers)"),
           QStringLiteral("Only Google Chrome can be opened. Edge, Firefox, Brave, Opera, Vivaldi and other browsers "
                          "are closed within seconds, and the employee is told why. Turn off to allow other browsers "
                          "on this machine. Takes effect within about 5 minutes.")},
          {QStringLiteral("blockMicrosoftStore"), QStringLiteral("Block Microsoft Store"),
           QStringLiteral("The Microsoft Store can't be used to download apps. Turn off for one machine when its "
                          "employee needs a Store app, then turn it back on. Takes effect within about 5 minutes.")},
          {QStringLiteral("deviceLockdown"), QStringLiteral("Device lockdown"),
           QStringLiteral("Stop the listed applications from launching, and optionally close the in-Windows routes to "
                          "firmware and recovery settings. Does not lock the BIOS itself."),
           true},
          {QStringLiteral("blockedApplicationReporting"), QStringLiteral("Unauthorized app reporting"),
           QStringLiteral("Report personal apps seen running. Off pauses reporting without clearing the list.")}}},
        {QStringLiteral("Two-way interaction"),
         {{QStringLiteral("audio"), QStringLiteral("Audio channel"),
           QStringLiteral("Owner can speak to, and listen to, the employee. ") + ConsentNote, true},
          {QStringLiteral("remoteControl"), QStringLiteral("Remote screen control"),
           QStringLiteral("The administrator takes over the employee's cursor and keyboard. ") + ConsentNote, true},
          {QStringLiteral("twoWayChat"), QStringLiteral("Two-way text chat"),
           QStringLiteral("Type messages to the employee, who sees a chat window on their machine and can type back. "
                          "No microphone.")},
          {QStringLiteral("microphone"), QStringLiteral("Microphone voice call"),
           QStringLiteral("Opens the employee's microphone during a call they join. Also needs the employee's consent "
                          "AND recorded legal sign-off — this toggle alone does nothing."),
           true}}},
        {QStringLiteral("Protection"),
         {{QStringLiteral("antiTamper"), QStringLiteral("Anti-tamper protection"),
           QStringLiteral("Alert on, and resist, agent-removal attempts.")},
          {QStringLiteral("violationLockout"), QStringLiteral("Violation lockout"),
           QStringLiteral("Full-screen policy notice on personal-account access.")},
          {QStringLiteral("maintenanceMode"), QStringLiteral("Maintenance mode (release lock)"),
           QStringLiteral("Turn ON to release a stuck tamper lock and let an admin work on this machine without being "
                          "locked out; new locks are suppressed while on. Turn OFF to resume protection. The machine "
                          "must still be online for this to reach it."),
           true}}},
        {QStringLiteral("Intelligence"),
         {{QStringLiteral("aiDailyReport"), QStringLiteral("AI end-of-day report"),
           QStringLiteral("Summarise each employee's tasks, sites and apps.")}}},
    };
    return groups;
}

const QStringList &toggleKeys()
{
    // Built once from the group table by an immediately invoked lambda, so the keys keep display
    // order and can never drift from the groups.
    static const QStringList keys = [] {
        QStringList list;
        for (const ToggleGroup &group : toggleGroups()) {
            for (const ToggleInfo &toggle : group.toggles)
                list << toggle.key;
        }
        return list;
    }();
    return keys;
}

std::optional<MonitoringPolicy> monitoringPolicyFrom(const QJsonObject &object)
{
    const QJsonValue switches = object.value(QStringLiteral("toggles"));
    const QJsonValue version = object.value(QStringLiteral("version"));
    // A missing member reads as undefined, so it fails these type checks just like a member of the
    // wrong type.
    if (!switches.isObject() || !version.isDouble())
        return std::nullopt;
    const double v = version.toDouble();
    // Accepts only a whole number from 0 to 2147483647, the largest int, so the cast below can't
    // overflow. For example, 3.5, -1 and 3e10 are all rejected.
    if (v < 0 || v != std::floor(v) || v > 2147483647.0)
        return std::nullopt;
    MonitoringPolicy policy;
    const QJsonObject toggles = switches.toObject();
    // Each known key must be present as a boolean, and one missing or non-boolean switch rejects
    // the whole record. Keys the table doesn't know are never read.
    for (const QString &key : toggleKeys()) {
        const QJsonValue value = toggles.value(key);
        if (!value.isBool())
            return std::nullopt;
        policy.toggles.insert(key, value.toBool());
    }
    policy.version = int(v);
    // An absent or non-string updatedUtc hands the parser an empty string, and whatever it returns
    // is stored. Callers check that the result is valid before showing it.
    policy.updatedUtc = format::parseServerTime(object.value(QStringLiteral("updatedUtc")).toString());
    const QJsonValue owner = object.value(QStringLiteral("virtualMachineId"));
    // A missing or non-string owner leaves the id empty, which callers treat as the global policy.
    policy.virtualMachineId = owner.isString() ? owner.toString() : QString();
    return policy;
}

JsonRead<MonitoringPolicy> readMonitoringPolicy(const ApiResponse &response, const QString &fallback)
{
    JsonRead<MonitoringPolicy> result;
    // Names toggles and version as the members the object must carry. Transport and shape failures
    // come back through object.error unchanged.
    const JsonRead<QJsonObject> object = readObject(response, fallback, {QStringLiteral("toggles"), QStringLiteral("version")});
    if (!object.ok()) {
        result.error = object.error;
        return result;
    }
    result.value = monitoringPolicyFrom(*object.value);
    // The JSON was an object but failed the stricter switch and version checks. The error then
    // carries only the fallback text and the HTTP status.
    if (!result.ok())
        result.error = ApiError{fallback, response.status, std::nullopt};
    return result;
}

QJsonObject togglesJson(const Toggles &toggles)
{
    QJsonObject object;
    // QMap::value returns false for an absent key, so the body always has every known key and
    // unset switches are sent as false.
    for (const QString &key : toggleKeys())
        object.insert(key, toggles.value(key));
    return object;
}

int capabilityCount(const Toggles &toggles)
{
    int count = 0;
    for (const QString &key : toggleKeys())
        count += key != MaintenanceKey && toggles.value(key);
    return count;
}

bool togglesDiffer(const Toggles &a, const Toggles &b)
{
    for (const QString &key : toggleKeys()) {
        // Only known keys are compared, and an absent key reads as false. So a map missing a key
        // equals one that holds it as false.
        if (a.value(key) != b.value(key))
            return true;
    }
    return false;
}

bool needsMaintenanceConfirmation(const Toggles &toggles)
{
    // True only when maintenance mode is on and at least one of the two protections it suspends is
    // also on.
    return toggles.value(MaintenanceKey) &&
           (toggles.value(QStringLiteral("antiTamper")) || toggles.value(QStringLiteral("violationLockout")));
}

} // namespace korvane::policies
