/*
 * Supplies the fixed catalogue of nine disclosed monitoring capabilities and the list model that
 * shows them. Each entry's on/off state comes from disclosureStates. An entry tied to a policy
 * toggle follows the global monitoring policy once that policy is read; any other entry keeps its
 * default. The model starts with the defaults and loads the global policy once it has both a
 * client and component completion. It then updates only the On and Status roles and emits
 * statesChanged for the counters. Everything except the states is constant text taken from the
 * catalogue.
 */
#include "console/policies/privacycontrols.h"

namespace korvane::policies {

namespace {
using Rows = QList<std::pair<QString, QString>>;
}

const QList<DisclosureEntry> &disclosureCatalogue()
{
    // A function-local static, built once on first call and shared by every caller; its order is
    // the row order and the index that m_states follows. The notice is the only entry with
    // defaultOn true and, like the last three entries, has no mirrored toggle, so its state never
    // depends on the policy. The audio entry follows the toggle named "audio", not its own key.
    static const QList<DisclosureEntry> list = {
        {QStringLiteral("employeeNotice"), QStringLiteral("Employee Monitoring Notice"), QString(), true,
         QStringLiteral("When the agent starts on the employee's desktop it shows a one-time notice, and it keeps a tray "
                        "icon visible for the whole session that changes appearance while an administrator is viewing. "
                        "There is no click-through acknowledgement, and the notice is not recorded."),
         Rows{{QStringLiteral("Notice at agent start"), QStringLiteral("Yes — tray balloon")},
              {QStringLiteral("Ongoing indicator"), QStringLiteral("Tray icon, changes while viewed")},
              {QStringLiteral("Acknowledgement"), QStringLiteral("Not implemented")},
              {QStringLiteral("Notice audit-logged"), QStringLiteral("No")}},
         QStringLiteral("The visible notice and the ongoing indicator are in place. A written employee acknowledgement is "
                        "not collected by the product and has to be obtained outside it.")},
        {QStringLiteral("screenRecording"), QStringLiteral("Screen Recording"), QStringLiteral("screenRecording"), false,
         QStringLiteral("Governed by the owner's policy. Fixed-length video segments, never audio, are uploaded to the "
                        "server, played back by authorised administrators and swept on a retention schedule."),
         Rows{{QStringLiteral("Status"), QStringLiteral("Available — owner policy controlled")},
              {QStringLiteral("What is recorded"), QStringLiteral("Screen video only (no audio)")},
              {QStringLiteral("Stored"), QStringLiteral("On the server, retention-swept")},
              {QStringLiteral("Playback / delete"), QStringLiteral("Authorized admins; delete is Super Admin only")}},
         QStringLiteral("Deletion is restricted to Super Administrators, and the on-machine notice tells the employee that "
                        "sessions may be recorded.")},
        {QStringLiteral("audioRecording"), QStringLiteral("Audio (Listen & Talk)"), QStringLiteral("audio"), false,
         QStringLiteral("Consent-gated and two-way. Listening captures only the machine's own audio output (loopback), "
                        "never its microphone, and nothing is written to disk."),
         Rows{{QStringLiteral("Listen & talk"), QStringLiteral("Owner policy AND employee consent")},
              {QStringLiteral("What is captured"), QStringLiteral("Machine audio output (loopback) — never its microphone")},
              {QStringLiteral("Recording to disk"), QStringLiteral("Not implemented")},
              {QStringLiteral("Employee can withdraw"), QStringLiteral("Yes — takes effect within one agent poll")},
              {QStringLiteral("Enforced at"), QStringLiteral("Server signaling boundary")}},
         QStringLiteral("The employee grants and withdraws consent in the employee portal. The administrator's "
                        "microphone opens only while they hold Talk (push-to-talk) and is released when they stop.")},
        {QStringLiteral("remoteControl"), QStringLiteral("Remote Control"), QStringLiteral("remoteControl"), false,
         QStringLiteral("Consent-gated: it needs the owner's policy and the employee's revocable consent, enforced at the "
                        "server. Only mouse and keyboard input are carried."),
         Rows{{QStringLiteral("Input"), QStringLiteral("Owner policy AND employee consent")},
              {QStringLiteral("Scope"), QStringLiteral("Mouse and keyboard only")},
              {QStringLiteral("Clipboard / file transfer / shell"), QStringLiteral("Not present")},
              {QStringLiteral("Employee can withdraw"), QStringLiteral("Yes — stops on the next input message")}},
         QStringLiteral("Clipboard access, file transfer and command execution are excluded by design.")},
        {QStringLiteral("twoWayChat"), QStringLiteral("Two-Way Text Chat"), QStringLiteral("twoWayChat"), false,
         QStringLiteral("Owner-gated, not consent-gated. Text only, relayed over the signalling channel."),
         Rows{{QStringLiteral("Status"), QStringLiteral("Available — owner policy controlled")},
              {QStringLiteral("What is used"), QStringLiteral("Text only — no microphone or camera")},
              {QStringLiteral("Direction"), QStringLiteral("Two-way: operator types, employee replies")},
              {QStringLiteral("Message content stored"), QStringLiteral("No — only that chat was used is audited")}},
         QStringLiteral("Message content is not stored; only the fact that chat was used in a session is audited. The "
                        "on-machine notice says an administrator may open a chat window.")},
        {QStringLiteral("microphone"), QStringLiteral("Microphone Voice Call"), QStringLiteral("microphone"), false,
         QStringLiteral("The only capability that opens the machine's microphone, and only inside a call the employee "
                        "joined, with a live-microphone indicator and their own mute and hang-up."),
         Rows{{QStringLiteral("What it opens"), QStringLiteral("The machine's microphone — only inside a joined call")},
              {QStringLiteral("Gates (all required)"), QStringLiteral("Owner policy AND employee consent AND recorded legal sign-off")},
              {QStringLiteral("Employee controls"), QStringLiteral("Joins the call, sees a live-mic indicator, can mute / hang up")},
              {QStringLiteral("Recording to disk"), QStringLiteral("Never")},
              {QStringLiteral("Default"), QStringLiteral("Off — legal sign-off not recorded")}},
         QStringLiteral("Runs only when the owner's policy is on, the employee has granted a separate microphone consent "
                        "and the deployment has recorded legal sign-off in its server configuration. Nothing is written "
                        "to disk.")},
        {QStringLiteral("webcamAccess"), QStringLiteral("Webcam Access"), QString(), false,
         QStringLiteral("Not implemented: the agent captures only screen pixels."),
         Rows{{QStringLiteral("Status"), QStringLiteral("Not implemented")},
              {QStringLiteral("Present in agent"), QStringLiteral("No")},
              {QStringLiteral("Present in protocol"), QStringLiteral("No")},
              {QStringLiteral("Excluded by"), QStringLiteral("Specification 24")}},
         QStringLiteral("No camera is ever opened on a monitored machine.")},
        {QStringLiteral("personalDevice"), QStringLiteral("Personal Device Monitoring"), QString(), false,
         QStringLiteral("Not supported: monitoring covers company-provided virtual machines only."),
         Rows{{QStringLiteral("Status"), QStringLiteral("Not supported")},
              {QStringLiteral("Scope"), QStringLiteral("Company-provided VMs only")},
              {QStringLiteral("BYOD enrollment path"), QStringLiteral("None")},
              {QStringLiteral("Enforcement"), QStringLiteral("Deployment model")}},
         QStringLiteral("Personal devices cannot be enrolled.")},
        {QStringLiteral("clipboardMonitoring"), QStringLiteral("Clipboard Monitoring"), QString(), false,
         QStringLiteral("Not implemented: the agent captures only screen pixels."),
         Rows{{QStringLiteral("Status"), QStringLiteral("Not implemented")},
              {QStringLiteral("Data captured"), QStringLiteral("Screen pixels only")},
              {QStringLiteral("Present in agent"), QStringLiteral("No")},
              {QStringLiteral("Excluded by"), QStringLiteral("Specification 24")}},
         QStringLiteral("Clipboard contents are never read.")},
    };
    // Returns a reference to the static, which stays valid for the life of the program.
    return list;
}

QList<bool> disclosureStates(const std::optional<Toggles> &global)
{
    QList<bool> states;
    for (const DisclosureEntry &e : disclosureCatalogue())
        states << (!e.mirroredToggle.isEmpty() && global ? global->value(e.mirroredToggle) : e.defaultOn);
    return states;
}

QString disclosureStatus(const DisclosureEntry &entry, bool on)
{
    // Off reads "Disabled" for every entry; when on, the notice alone reads "Enabled and
    // Required".
    if (!on)
        return QStringLiteral("Disabled");
    return entry.key == QStringLiteral("employeeNotice") ? QStringLiteral("Enabled and Required") : QStringLiteral("Enabled");
}

// m_states starts from the defaults, so it holds one value per catalogue row before any load and
// data() can always index it.
PrivacyControlsModel::PrivacyControlsModel(QObject *parent)
    : QAbstractListModel(parent), m_states(disclosureStates(std::nullopt))
{}

void PrivacyControlsModel::setApi(ApiClient *api)
{
    if (m_api == api)
        return;
    m_api = api;
    Q_EMIT apiChanged();
    // A load starts here only when the component has already completed and no load was ever
    // requested; m_requested keeps it to one, so swapping the client later does not reload.
    if (m_complete && !m_requested && m_api) {
        m_requested = true;
        load();
    }
}

void PrivacyControlsModel::componentComplete()
{
    m_complete = true;
    // Covers the other order, where the client is set before completion; between the two paths
    // exactly one load starts once both conditions hold.
    if (m_api && !m_requested) {
        m_requested = true;
        load();
    }
}

QCoro::Task<> PrivacyControlsModel::load()
{
    QPointer<PrivacyControlsModel> self(this);
    const QString path = QStringLiteral("/api/monitoring-policies/global");
    // Both callers check m_api before calling load; self is tested after the await because the
    // model may be gone by then.
    const ApiResponse response = co_await m_api->apiRequest(path);
    if (!self)
        co_return;
    // An unreadable policy leaves every mirrored entry at its default.
    const auto read = readMonitoringPolicy(response, QString());
    if (!read.ok())
        co_return;
    // The toggles themselves are kept, not only the derived states, because screenRecordingOn
    // reads them directly.
    m_global = read.value->toggles;
    m_states = disclosureStates(m_global);
    // Only OnRole and StatusRole can change; with nine rows the range spans rows 0 to 8.
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), {OnRole, StatusRole});
    // enabledCount and screenRecordingOn are recomputed from the new state by the view.
    Q_EMIT statesChanged();
}

int PrivacyControlsModel::enabledCount() const
{
    // Counts the true states; with no policy read only the notice is on, so the count is 1.
    return int(std::count(m_states.cbegin(), m_states.cend(), true));
}

int PrivacyControlsModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : int(disclosureCatalogue().size());
}

QVariant PrivacyControlsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid indexes and indexes that have a parent, so the row is within both the
    // catalogue and m_states.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const DisclosureEntry &e = disclosureCatalogue().at(index.row());
    const bool on = m_states.at(index.row());
    switch (role) {
    case KeyRole:
        return e.key;
    case LabelRole:
        return e.label;
    case MirroredRole:
        return !e.mirroredToggle.isEmpty();
    case OnRole:
        return on;
    case StatusRole:
        return disclosureStatus(e, on);
    case DescriptionRole:
        return e.description;
    case ConfigurationRole: {
        // The pairs become a list of maps with "label" and "value" keys, a shape QML delegates can
        // read by name.
        QVariantList rows;
        for (const auto &[label, value] : e.configuration)
            rows.append(QVariantMap{{QStringLiteral("label"), label}, {QStringLiteral("value"), value}});
        return rows;
    }
    case ComplianceRole:
        return e.compliance;
    default:
        return {};
    }
}

QHash<int, QByteArray> PrivacyControlsModel::roleNames() const
{
    // MirroredRole is exposed to QML as "followsPolicy".
    return {{KeyRole, "key"},          {LabelRole, "label"},           {MirroredRole, "followsPolicy"},
            {OnRole, "on"},            {StatusRole, "status"},         {DescriptionRole, "description"},
            {ConfigurationRole, "configuration"}, {ComplianceRole, "compliance"}};
}

} // namespace korvane::policies
