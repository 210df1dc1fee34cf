/*
 * Seeds the shared records' violation list: a fixed catalogue of kinds becomes one violation each
 * on a rotating set of workstations, then one timed lockout is added, then a requested number of
 * pseudo-random ones. Every violation is built by violationOn from a workstation and a kind, so
 * the employee and the derived Windows user always come from the workstation. All timestamps are
 * offsets from the caller's now, so the seed sits relative to whatever clock the caller passes.
 * The random generator has a constant seed, so the same estate size and count give the same
 * generated list on every run.
 */
#include "demo/security/violationseed.h"

#include "demo/estaterecords.h"
#include "demo/media/mediastore.h"
#include "demo/workstations.h"

#include <QRandomGenerator>

namespace korvane::demo {

namespace {
// Type, severity, url and application are read as Latin-1 and detail as UTF-8, so only detail may
// hold non-ASCII text.
struct Kind {
    const char *type;
    const char *severity; // empty: none reported
    const char *detail;
    const char *url;
    const char *application;
};

// Built once on first call and shared. Order matters: seedViolations uses each row's position both
// for the fixed ids and for cycling kinds in the generated ones.
const QList<Kind> &kinds()
{
    static const QList<Kind> list = {
        {"UnauthorizedApplication", "Medium", "A portable remote-desktop tool was started.", "", "AnyViewer.exe"},
        {"RemovalAttempt", "Critical", "The agent's uninstaller was run without the uninstall password.", "",
         "msiexec.exe"},
        {"DnsMalwareBlocked", "High", "A lookup of a known malware distribution domain was blocked.",
         "http://cdn.bad-updates.example", ""},
        {"DnsPhishingBlocked", "High", "A lookup of a phishing domain imitating the company sign-in was blocked.",
         "https://login-korvane.example", ""},
        {"VpnProxyDetected", "Medium", "Traffic left through a consumer VPN client.", "", "TurboVPN.exe"},
        {"TunnelDetected", "Medium", "An SSH tunnel to an outside host was opened.", "", "ssh.exe"},
        {"DnsTamperDetected", "Critical", "The network adapter's DNS servers were changed by hand.", "",
         "netsh.exe"},
        {"CloudStorageUpload", "Low", "A spreadsheet was uploaded to a personal cloud drive.",
         "https://drive.example-cloud.com/upload", ""},
        {"ArchiveUpload", "Medium", "A password-protected archive was attached to a web form.",
         "https://forms.example.org/submit", ""},
        {"LargeTransfer", "Informational", "1.8 GB left the machine within ten minutes.", "", "robocopy.exe"},
        {"GitHubUnapproved", "Medium", "A push to a repository outside the organisation was attempted.",
         "https://github.com/someone/side-project", "git.exe"},
        {"PolicyBlocked", "", "A page blocked by the web policy was requested.", "https://games.example.net",
         ""},
        {"ClipboardBurst", "Low", "An unusual burst of clipboard copies was seen.", "", "excel.exe"},
    };
    return list;
}

// Lower-cases the name, splits it on spaces with empty parts dropped, then joins a fixed prefix,
// the first letter of the first part and the whole last part. "Ann Lee Park" gives KT\apark, a
// one-word "Ann" gives KT\aann, and an empty or all-space name gives an empty string.
QString windowsUserOf(const QString &employeeName)
{
    const QStringList parts = employeeName.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : QStringLiteral("KT\\") + parts.first().left(1) + parts.last();
}

// Fills the fields every seeded violation shares. Source defaults to Agent and the caller
// overrides it where a kind needs another; clearing, lockout and screenshot fields keep their
// defaults.
SecurityViolation violationOn(const Workstation &w, const QString &id, const Kind &kind, const QDateTime &at)
{
    SecurityViolation v;
    v.id = id;
    v.virtualMachineId = w.id;
    v.type = QString::fromLatin1(kind.type);
    v.severity = QString::fromLatin1(kind.severity);
    v.source = QStringLiteral("Agent");
    v.employeeName = w.employeeName;
    v.windowsUser = windowsUserOf(w.employeeName);
    v.detail = QString::fromUtf8(kind.detail);
    v.targetUrl = QString::fromLatin1(kind.url);
    v.targetApplication = QString::fromLatin1(kind.application);
    v.detectedUtc = at;
    return v;
}
} // namespace

void seedViolations(EstateRecords &records, const Estate &estate, MediaStore &media, const QDateTime &now,
                    int generated)
{
    // The fixed loop reads positions 2 to 11, so it needs at least twelve workstations; below that
    // nothing at all is seeded, the generated ones included.
    if (estate.size() < 12)
        return;
    const QList<Kind> &list = kinds();
    for (int i = 0; i < list.size(); ++i) {
        // Kinds wrap over ten workstations: kind 0 lands on position 2, kind 9 on 11 and kind 10
        // back on 2.
        const Workstation &w = estate.at(2 + i % 10);
        // Ids are viol-11 plus a two-digit index, so kind 0 is viol-1100 and kind 12 is viol-1112.
        // Kind i was detected 3 + 7i minutes ago, from 3 minutes for the first to 87 for the
        // thirteenth.
        SecurityViolation v = violationOn(w, QStringLiteral("viol-11%1").arg(i, 2, 10, QLatin1Char('0')),
                                          list.at(i), now.addSecs(-(3 + 7 * i) * 60));
        // Every kind whose type begins with Dns is credited to the DNS source and carries a policy
        // label.
        if (v.type.startsWith(QStringLiteral("Dns"))) {
            v.source = QStringLiteral("KorvaneDns");
            v.policyLabel = QStringLiteral("Finance strict");
        }
        if (v.type == QStringLiteral("CloudStorageUpload"))
            v.clearedUtc = now.addSecs(-30 * 60); // cleared: dimmed, no actions
        records.violations.append(v);
    }

    // A lockout with an auto-release timer set, and a real snapshot of the moment it engaged.
    const Workstation &timed = estate.at(4);
    // Detected 12 minutes ago on position 4 and due for auto-release 90 minutes after now, so a
    // release check on the same clock does not find it due yet.
    SecurityViolation lock = violationOn(timed, QStringLiteral("viol-1200"),
                                         {"TamperAttempt", "High",
                                          "The agent's configuration file was edited by hand.", "",
                                          "notepad.exe"},
                                         now.addSecs(-12 * 60));
    lock.requiresLockout = true;
    lock.lockoutInEffect = true;
    lock.autoClearUtc = now.addSecs(90 * 60);
    // Uses the workstation's first screenshot when the media store has one; otherwise the lockout
    // has no screenshot reference.
    const QList<MediaItem *> shots = media.ofWorkstation(MediaItem::Kind::Screenshot, timed.id);
    if (!shots.isEmpty())
        lock.screenshotRef = shots.first()->id;
    records.violations.append(lock);

    // More for large lists, spread over the estate; every tenth one cleared.
    QRandomGenerator random(7);
    for (int i = 0; i < generated; ++i) {
        // Any workstation in the estate can be drawn here, not only the twelve used above.
        const Workstation &w = estate.at(qsizetype(random.bounded(quint32(estate.size()))));
        // Ids count up from viol-g1. Kinds cycle through the catalogue in order, and detection
        // falls anywhere in the last 30 days, to the second.
        SecurityViolation v = violationOn(w, QStringLiteral("viol-g%1").arg(i + 1), list.at(i % list.size()),
                                          now.addSecs(-qint64(random.bounded(30u * 24 * 3600))));
        // Indices 9, 19, 29 and so on are cleared exactly one hour after their detection.
        if (i % 10 == 9)
            v.clearedUtc = v.detectedUtc.addSecs(3600);
        records.violations.append(v);
    }
}

} // namespace korvane::demo
