#pragma once

#include <QString>

#include <optional>

namespace korvane::media {

/// A value, or the readable message of what went wrong.
template <typename T> struct Result {
    std::optional<T> value;
    QString error;

    bool ok() const { return value.has_value(); }
    static Result success(T v) { return {std::move(v), {}}; }
    static Result failure(QString message) { return {std::nullopt, std::move(message)}; }
};

/// The value of a call whose success carries nothing.
struct Done {};

} // namespace korvane::media
