/*
 * Turns an API response into a checked JSON value, or into the error to show instead. A failed
 * call becomes the server's error message through the error-body helpers. A 2xx answer whose body
 * does not parse, has the wrong shape or lacks required non-null members becomes the caller's
 * fallback with the response's status. Every message taken from the server is cut by boundedText
 * before it is returned.
 */
#include "console/net/jsonreader.h"

#include "console/net/errorbody.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace korvane {

namespace {

ApiError failedCall(const ApiResponse &response, const QString &fallback)
{
    // When toApiError finds no message and leaves the fallback, readErrorMessage gets a second try
    // at the body. The result is cut to the bound in every case.
    ApiError error = toApiError(response, fallback);
    if (error.message == fallback)
        error.message = readErrorMessage(response, fallback);
    error.message = boundedText(error.message);
    return error;
}

ApiError unreadable(const ApiResponse &response, const QString &fallback)
{
    // Keeps the status but no error code, because the call succeeded and only the body is at
    // fault.
    return ApiError{fallback, response.status, std::nullopt};
}

std::optional<QJsonDocument> parsed(const QByteArray &body)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(body, &error);
    // Any parse error, such as a truncated body, gives nullopt, so the answer counts as
    // unreadable.
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

} // namespace

bool hasMembers(const QJsonObject &object, const QStringList &required)
{
    for (const QString &name : required) {
        const auto found = object.constFind(name);
        // A member present with JSON null counts as missing; false, 0 and an empty string count as
        // present.
        if (found == object.constEnd() || found->isNull() || found->isUndefined())
            return false;
    }
    return true;
}

JsonRead<QJsonObject> readObject(const ApiResponse &response, const QString &fallback,
                                 const QStringList &required)
{
    if (!response.ok())
        return {std::nullopt, failedCall(response, fallback)};
    const auto document = parsed(response.body);
    if (!document || !document->isObject() || !hasMembers(document->object(), required))
        return {std::nullopt, unreadable(response, fallback)};
    return {document->object(), {}};
}

JsonRead<QJsonArray> readArray(const ApiResponse &response, const QString &fallback, const QString &member,
                               const QStringList &itemRequired)
{
    if (!response.ok())
        return {std::nullopt, failedCall(response, fallback)};
    const auto document = parsed(response.body);
    if (!document)
        return {std::nullopt, unreadable(response, fallback)};
    QJsonArray items;
    // Example: with member "items", the body {"items":[1]} gives [1], while {"items":null} or a
    // top-level array is unreadable.
    if (member.isEmpty()) {
        if (!document->isArray())
            return {std::nullopt, unreadable(response, fallback)};
        items = document->array();
    } else {
        const QJsonValue value = document->object().value(member);
        if (!document->isObject() || !value.isArray())
            return {std::nullopt, unreadable(response, fallback)};
        items = value.toArray();
    }
    // One bad element rejects the whole list instead of being skipped, so a partial list is never
    // shown as complete.
    if (!itemRequired.isEmpty()) {
        for (const QJsonValue &item : std::as_const(items)) {
            if (!item.isObject() || !hasMembers(item.toObject(), itemRequired))
                return {std::nullopt, unreadable(response, fallback)};
        }
    }
    return {items, {}};
}

QString boundedText(const QString &text, int max)
{
    // A max of zero or less turns the cut off.
    if (max <= 0 || text.size() <= max)
        return text;
    // Example: max 5 and "abcdefgh" give "abcd" plus the ellipsis, five characters. When the
    // fourth character is a high surrogate, only three are kept.
    int cut = max - 1;
    // Never split a surrogate pair.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

} // namespace korvane
