#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QString>

/// The software and held-file tabs' rules as pure functions.
namespace korvane::workstations {

/// A held file's size: "{n} B" below 1 KB, KB and MB with one decimal, GB with two (steps of 1024).
/// Not the shared byte-size format: the tab has its own rule.
QString heldFileSize(qint64 bytes);

/// An app is "new" when it was not there when the inventory started and was first seen less than 36
/// hours before `now`.
bool isNewApp(bool fromBaseline, const QDateTime &firstSeenUtc, const QDateTime &now);

/// Who held the install or file: the employee's name, else the Windows account, else "Someone".
QString requesterOf(const QJsonObject &request);

/// "SHA-256 " and the first 16 characters of the digest with an ellipsis.
QString shortDigest(const QString &sha256);

struct Badge {
    QString text;
    QString tone; // "warning", "success", "danger", "neutral", "info"
};
/// A held file's status badge; an unknown status shows as it came, in grey.
Badge transferBadge(const QString &status);

/// Whether an installed app matches the search (already trimmed and lower-cased): by name or publisher.
bool appMatches(const QJsonObject &app, const QString &needle);

} // namespace korvane::workstations
