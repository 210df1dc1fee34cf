#pragma once
// Interim copy of the shared reader's interface until it lands on main; replaced by the real one.
#include "console/net/apiresponse.h"
#include "console/net/errorbody.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace korvane {

template <typename T> struct JsonRead {
    std::optional<T> value;
    ApiError error;
    bool ok() const { return value.has_value(); }
};

inline JsonRead<QJsonObject> readObject(const ApiResponse &r, const QString &fallback, const QStringList &required = {})
{
    JsonRead<QJsonObject> out;
    if (!r.ok()) {
        out.error = ApiError{r.reached() ? readErrorMessage(r, fallback) : fallback, r.status, std::nullopt};
        return out;
    }
    const QJsonDocument d = QJsonDocument::fromJson(r.body);
    if (!d.isObject()) {
        out.error = ApiError{fallback, r.status, std::nullopt};
        return out;
    }
    for (const QString &name : required) {
        const QJsonValue v = d.object().value(name);
        if (v.isUndefined() || v.isNull()) {
            out.error = ApiError{fallback, r.status, std::nullopt};
            return out;
        }
    }
    out.value = d.object();
    return out;
}

inline JsonRead<QJsonArray> readArray(const ApiResponse &r, const QString &fallback, const QString &member = {},
                                      const QStringList &itemRequired = {})
{
    JsonRead<QJsonArray> out;
    if (!r.ok()) {
        out.error = ApiError{r.reached() ? readErrorMessage(r, fallback) : fallback, r.status, std::nullopt};
        return out;
    }
    const QJsonDocument d = QJsonDocument::fromJson(r.body);
    QJsonArray a;
    if (member.isEmpty() && d.isArray())
        a = d.array();
    else if (!member.isEmpty() && d.isObject() && d.object().value(member).isArray())
        a = d.object().value(member).toArray();
    else {
        out.error = ApiError{fallback, r.status, std::nullopt};
        return out;
    }
    for (const QJsonValue &item : a) {
        for (const QString &name : itemRequired) {
            if (!item.isObject() || item.toObject().value(name).isUndefined() || item.toObject().value(name).isNull()) {
                out.error = ApiError{fallback, r.status, std::nullopt};
                return out;
            }
        }
    }
    out.value = a;
    return out;
}

inline QString boundedText(const QString &text, int max = 1000)
{
    return text.size() <= max ? text : text.left(max - 1) + QChar(0x2026);
}

} // namespace korvane
