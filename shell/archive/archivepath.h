#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace korvane::archive {

/// The relative path of an archive write, as sent in the `x-archive-path` header: percent-encoded
/// UTF-8, at most six `/`-separated segments, each one safe to use as a file or folder name.
namespace archivepath {

inline constexpr qsizetype maxSegments = 6;
inline constexpr qsizetype maxSegmentBytes = 120;

template <typename T>
struct Checked {
    T value{};
    QString error; ///< empty on success
    bool ok() const { return error.isEmpty(); }
};

/// Byte-wise percent decoding: `%` with two hex digits becomes that byte; a `%` among the last two
/// bytes is copied as it is; a `%` followed by anything else is an error.
Checked<QByteArray> percentDecode(QByteArrayView encoded);

/// Percent-decodes the header value and requires the result to be valid UTF-8.
Checked<QString> decode(QByteArrayView headerValue);

/// True when `bytes` is well-formed UTF-8 (no overlong forms, surrogates or values past U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

/// Whether one segment may name a file or folder in the archive.
bool isSafeSegment(QStringView segment);

/// Splits at every `/` (empty pieces kept) and checks the count and every piece in order.
Checked<QStringList> split(const QString &relativePath);

} // namespace archivepath
} // namespace korvane::archive
