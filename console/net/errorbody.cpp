/*
 * Pulls readable details out of a server answer: looks up a header by name and reads two kinds of
 * details from a JSON error body. Both body readers parse through bodyObject, and they fall back
 * to the caller's text when the body is not a JSON object. readErrorMessage also accepts numbers
 * and true/false through displayText, while toApiError takes only string members.
 */
#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace korvane {

// The first matching name wins. A missing header and an empty one both give an empty QByteArray.
QByteArray ApiResponse::header(const QByteArray &name) const
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

namespace {

std::optional<QJsonObject> bodyObject(const QByteArray &body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // A parse error, a JSON array or a scalar all count as no object.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

// Servers put text in these members; a number or flag is shown as written, anything else is not
// something a person can read and counts as absent.
std::optional<QString> displayText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        // Default QString::number formatting: 3 becomes "3" and 1.5 becomes "1.5".
        return QString::number(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    default:
        return std::nullopt;
    }
}

} // namespace

QString readErrorMessage(const ApiResponse &response, const QString &fallback)
{
    const auto object = bodyObject(response.body);
    if (!object)
        return fallback;
    // `message` wins when both are present. A non-text `message`, such as an object or null, falls
    // through to `error`.
    if (auto message = displayText(object->value(QLatin1String("message"))))
        return *message;
    if (auto error = displayText(object->value(QLatin1String("error"))))
        return *error;
    return fallback;
}

ApiError toApiError(const ApiResponse &response, const QString &fallback)
{
    // The status is copied even when the body is not JSON, so the fallback error still carries it.
    ApiError error{fallback, response.status, std::nullopt};
    const auto object = bodyObject(response.body);
    if (!object)
        return error;
    const QJsonValue message = object->value(QLatin1String("message"));
    if (message.isString())
        error.message = message.toString();
    const QJsonValue code = object->value(QLatin1String("code"));
    if (code.isString())
        error.code = code.toString();
    return error;
}

} // namespace korvane
