#pragma once

#include <QJsonObject>
#include <QString>

namespace korvane::policies {

/// What the publish form holds, as typed.
struct ReleaseForm {
    QString version;
    QString channel;
    QString hash;
    QString signature;
    QString downloadUrl;
    QString minimumSupportedVersion;
    QString sizeBytes;
};

/// The first failing check, in the form's order, or empty when the release may be published.
QString releaseFormProblem(const ReleaseForm &form);
/// The publish call's body: trimmed texts (the hash as typed, in either case), null for a blank minimum
/// version or size.
QJsonObject releaseRequestBody(const ReleaseForm &form);
/// The example download address shown in the form, on the deployment's release host.
QString downloadUrlPlaceholder(const QString &releaseHost);

} // namespace korvane::policies
