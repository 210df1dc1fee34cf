#pragma once

#include "console/net/apiresponse.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane {

/// What a reader made of one answer: the value, or the error to show in its place. A reader never
/// turns an unreadable answer into an empty value: an empty list on screen must mean the server said so.
template <typename T>
struct JsonRead {
    std::optional<T> value;
    ApiError error;

    bool ok() const { return value.has_value(); }
};

/// A 2xx answer whose body is a JSON object holding every member of `required` (present and not null).
/// A failed call gives the server's message (else `fallback`) with its status and code; an unreadable or
/// incomplete 2xx body gives `fallback`.
JsonRead<QJsonObject> readObject(const ApiResponse &response, const QString &fallback,
                                 const QStringList &required = {});

/// A 2xx answer whose body is a JSON array, or, with `member`, an object whose `member` is an array.
/// With `itemRequired`, every element must be an object holding those members, else the read fails.
JsonRead<QJsonArray> readArray(const ApiResponse &response, const QString &fallback,
                               const QString &member = {}, const QStringList &itemRequired = {});

/// True when `object` holds every member of `required` with a value other than null.
bool hasMembers(const QJsonObject &object, const QStringList &required);

/// Server text as the screen shows it: at most `max` characters, cut with an ellipsis. A name of
/// megabytes would otherwise stall text layout for seconds.
QString boundedText(const QString &text, int max = 1000);

} // namespace korvane
