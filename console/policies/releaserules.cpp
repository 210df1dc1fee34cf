/*
 * Validates the release form and turns it into a request's JSON body, trimming every text field in
 * both places; it also builds the example download address used as a placeholder.
 */
#include "console/policies/releaserules.h"

#include <QRegularExpression>
#include <QUrl>

namespace korvane::policies {

namespace {
std::optional<qint64> positiveWhole(const QString &text)
{
    // At most 15 unsigned digits, so the value always fits a qint64 and converts to double
    // exactly; "0" matches but is rejected below, and "007" gives 7.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,15}$"));
    if (!digits.match(text).hasMatch())
        return std::nullopt;
    const qint64 value = text.toLongLong();
    return value > 0 ? std::optional<qint64>(value) : std::nullopt;
}
} // namespace

QString releaseFormProblem(const ReleaseForm &form)
{
    // The checks run in order and the first failure is returned; an empty result means the form is
    // valid.
    if (form.version.trimmed().isEmpty() || form.hash.trimmed().isEmpty() || form.signature.trimmed().isEmpty())
        return QStringLiteral("Version, hash, and signature are required.");
    const QString address = form.downloadUrl.trimmed();
    if (address.isEmpty())
        return QStringLiteral("A download URL is required -- a release an agent cannot fetch is not a release.");
    // StrictMode makes QUrl reject malformed input rather than repair it; relative, non-https and
    // host-less addresses fail as well.
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative() || url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0 ||
        url.host().isEmpty())
        return QStringLiteral("The download URL must be an absolute https:// URL.");
    static const QRegularExpression hex(QStringLiteral("^[0-9a-fA-F]{64}$"));
    if (!hex.match(form.hash.trimmed()).hasMatch())
        return QStringLiteral("Hash must be a SHA-256 digest as 64 hex characters.");
    // The size is optional: a blank value passes, and anything else must pass positiveWhole.
    if (!form.sizeBytes.trimmed().isEmpty() && !positiveWhole(form.sizeBytes.trimmed()))
        return QStringLiteral("Size (bytes) must be a positive whole number.");
    return {};
}

QJsonObject releaseRequestBody(const ReleaseForm &form)
{
    const QString minimum = form.minimumSupportedVersion.trimmed();
    const auto size = positiveWhole(form.sizeBytes.trimmed());
    return {{QStringLiteral("version"), form.version.trimmed()},
            {QStringLiteral("channel"), form.channel},
            {QStringLiteral("hash"), form.hash.trimmed()},
            {QStringLiteral("signature"), form.signature.trimmed()},
            {QStringLiteral("minimumSupportedVersion"), minimum.isEmpty() ? QJsonValue() : QJsonValue(minimum)},
            {QStringLiteral("downloadUrl"), form.downloadUrl.trimmed()},
            {QStringLiteral("sizeBytes"), size ? QJsonValue(double(*size)) : QJsonValue()}};
}

QString downloadUrlPlaceholder(const QString &releaseHost)
{
    return QStringLiteral("https://%1/agent/1.0.0/KorvaneAgentSetup.msi").arg(releaseHost);
}

} // namespace korvane::policies
