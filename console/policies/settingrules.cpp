/*
 * Describes the settings this console knows and checks what an administrator types for one.
 * knownSettings builds a fixed table once. knownSetting looks an entry up by key, and inputName
 * turns an input kind into a lower-case word. settingEditable decides whether the current view
 * allows a change, and settingValueProblem checks an edited value against the entry's input kind
 * and choices before it can be saved.
 */
#include "console/policies/settingrules.h"

#include <QRegularExpression>

namespace korvane::policies {

const QList<KnownSetting> &knownSettings()
{
    using I = SettingInput;
    // Built once, on the first call, and kept for the program's life, so the returned reference
    // and pointers into it stay valid. Of the 17 entries, only Session.TimeoutMinutes passes true
    // for the sixth field, notEnforced; the rest keep its false default. Choice entries carry
    // their allowed values in the fourth field, and every other entry leaves it empty.
    static const QList<KnownSetting> list = {
        {QStringLiteral("Capture.ScreenshotIntervalSeconds"), QStringLiteral("Screenshot Interval (seconds)"), I::Number, {},
         QStringLiteral("How often the agent takes a screenshot (1 = every second). An unchanged screen is not stored again. Agents 1.1.51+.")},
        {QStringLiteral("Recording.SegmentMinutes"), QStringLiteral("Recording Segment (minutes)"), I::Number, {},
         QStringLiteral("Length of each recording clip; a new clip starts right after (default 5). Agents 1.1.51+.")},
        {QStringLiteral("Recording.PauseMinutes"), QStringLiteral("Recording Pause (minutes)"), I::Number, {},
         QStringLiteral("Idle gap after a segment before the next one. 0 records continuously.")},
        {QStringLiteral("Recording.BlackoutStart"), QStringLiteral("Recording Blackout Start"), I::Time, {},
         QStringLiteral("Stored recording stops from this time (machine's Eastern day).")},
        {QStringLiteral("Recording.BlackoutEnd"), QStringLiteral("Recording Blackout End"), I::Time, {},
         QStringLiteral("Stored recording resumes at this time.")},
        {QStringLiteral("Media.RetentionHours"), QStringLiteral("Media Retention (hours)"), I::Number, {},
         QStringLiteral("How long this machine's recordings and screenshots are kept. Set per machine; the fleet value is Storage & Retention below.")},
        {QStringLiteral("Streaming.DefaultQuality"), QStringLiteral("Default Streaming Quality"), I::Choice,
         {QStringLiteral("Thumbnail"), QStringLiteral("Low"), QStringLiteral("Balanced"), QStringLiteral("High"), QStringLiteral("Native")},
         QStringLiteral("Quality a live-view session opens at when none is chosen.")},
        {QStringLiteral("Heartbeat.DegradedSeconds"), QStringLiteral("Heartbeat Degraded After (seconds)"), I::Number, {},
         QStringLiteral("Silence after which a machine is marked Reconnecting.")},
        {QStringLiteral("Heartbeat.OfflineSeconds"), QStringLiteral("Heartbeat Offline After (seconds)"), I::Number, {},
         QStringLiteral("Silence after which a machine is marked Offline.")},
        {QStringLiteral("Notification.CornerPlacement"), QStringLiteral("Employee Notification Placement"), I::Choice,
         {QStringLiteral("TopLeft"), QStringLiteral("TopRight"), QStringLiteral("BottomLeft"), QStringLiteral("BottomRight")},
         QStringLiteral("Corner for the Monitoring Active indicator on the employee's screen.")},
        {QStringLiteral("Update.Channel"), QStringLiteral("Update Channel"), I::Choice,
         {QStringLiteral("Development"), QStringLiteral("Pilot"), QStringLiteral("Production")},
         QStringLiteral("Release channel the agent tracks for self-update. Set one machine to Pilot to trial a build.")},
        {QStringLiteral("Session.TimeoutMinutes"), QStringLiteral("Session Timeout (minutes)"), I::Number, {},
         QStringLiteral("Intended idle sign-out window for administrators."), true},
        {QStringLiteral("Audit.RetentionDays"), QStringLiteral("Audit Log Retention (days)"), I::Number, {},
         QStringLiteral("Audit events older than this are swept automatically.")},
        {QStringLiteral("Security.SoftwareApproval"), QStringLiteral("Hold new installs for approval"), I::OnOff, {},
         QStringLiteral("When on, a new software install on a monitored computer is held behind a wait screen until an administrator approves it. On computers where the employee is a local administrator, the install is detected and reported but not held (they can bypass a lock).")},
        {QStringLiteral("Security.SoftwareApprovalTimeoutMinutes"), QStringLiteral("Approval timeout (minutes)"), I::Number, {},
         QStringLiteral("How long a held install waits for an administrator before it is automatically denied.")},
        {QStringLiteral("Security.SoftwareInventory"), QStringLiteral("Report installed apps"), I::OnOff, {},
         QStringLiteral("When on, each computer reports the apps installed on it, and the daily report shows what was newly installed.")},
        {QStringLiteral("Security.FileTransferMode"), QStringLiteral("File-transfer controls in the browser"), I::Choice,
         {QStringLiteral("Auto"), QStringLiteral("Block"), QStringLiteral("Warn"), QStringLiteral("Off")},
         QStringLiteral("Block: files that break the File Transfer policy are stopped on every website, and zip/archive files wait for an administrator's approval. Warn: they go through with a warning and are reported. Off: no checks. Auto: follows KorvaneDNS (Block on the KorvaneDNS pilot, Warn elsewhere, nothing while KorvaneDNS is off). Needs browser extension 1.6.0.")},
    };
    return list;
}

const KnownSetting *knownSetting(const QString &key)
{
    // Linear scan in table order, so with a repeated key the first entry would win. A key the
    // server sends but the table lacks gives nullptr, which callers must handle.
    for (const KnownSetting &s : knownSettings()) {
        if (s.key == key)
            return &s;
    }
    return nullptr;
}

QString inputName(SettingInput input)
{
    switch (input) {
    case SettingInput::Number:
        return QStringLiteral("number");
    case SettingInput::Time:
        return QStringLiteral("time");
    case SettingInput::Choice:
        return QStringLiteral("choice");
    case SettingInput::OnOff:
        return QStringLiteral("onoff");
    }
    // Reached only for a value outside the four enumerators, giving an empty name.
    return {};
}

bool settingEditable(bool superAdministrator, bool globalView, bool overrideOnly, bool overridable)
{
    // An administrator who is not a super administrator can never edit, whatever the view.
    if (!superAdministrator)
        return false;
    // In the global view an entry is editable unless it is override-only; in any other view only
    // if it is overridable. For example, a super administrator outside the global view gets false
    // for an entry whose overridable is false, and overrideOnly plays no part there.
    return globalView ? !overrideOnly : overridable;
}

QString settingValueProblem(SettingInput input, const QStringList &choices, const QString &value)
{
    switch (input) {
    case SettingInput::Number: {
        // One to nine digits and nothing else: "0" and "300" pass, while "", "-1", "1.5" and the
        // ten-digit "1234567890" fail. Nine digits top out at 999999999, which still fits a 32-bit
        // int.
        static const QRegularExpression whole(QStringLiteral("^[0-9]{1,9}$"));
        return whole.match(value).hasMatch() ? QString() : QStringLiteral("Enter a whole number of 0 or more.");
    }
    case SettingInput::Time: {
        // Hours must be two digits from 00 to 23 and minutes two digits from 00 to 59: "07:30" and
        // "23:59" pass, while "7:30", "24:00" and "12:60" fail.
        static const QRegularExpression time(QStringLiteral("^([01][0-9]|2[0-3]):[0-5][0-9]$"));
        return time.match(value).hasMatch() ? QString() : QStringLiteral("Enter a time as HH:MM (24-hour).");
    }
    case SettingInput::OnOff:
        // The text must match exactly in lower case, so "True" or "1" is rejected.
        return value == QStringLiteral("true") || value == QStringLiteral("false") ? QString()
                                                                                   : QStringLiteral("Choose On or Off.");
    case SettingInput::Choice:
        // Case-sensitive match against the entry's own list: for the streaming quality "High"
        // passes and "high" fails. An empty choices list rejects every value.
        return choices.contains(value) ? QString() : QStringLiteral("Choose one of the listed values.");
    }
    // Like inputName's fallback, this is reached only for an out-of-range input, and then no
    // problem is reported.
    return {};
}

} // namespace korvane::policies
