#pragma once

#include <QByteArray>
#include <QString>
#include <QtEndian>

namespace korvane::archive::testsupport {

/// The crash test's two alternating bodies: large, and different at every position, so that a torn or
/// mixed file can never pass for either of them.
inline constexpr qsizetype crashBodyBytes = qsizetype(64) << 20;
inline const QString crashTarget = QStringLiteral("crash/target.bin");

inline QByteArray crashBody(int which)
{
    QByteArray body(crashBodyBytes, Qt::Uninitialized);
    auto *words = reinterpret_cast<quint32 *>(body.data());
    const quint32 seed = which == 0 ? 0x9e3779b9u : 0x7f4a7c15u;
    for (qsizetype i = 0; i < crashBodyBytes / 4; ++i)
        qToLittleEndian(quint32(i) * 2654435761u ^ seed, words + i);
    return body;
}

} // namespace korvane::archive::testsupport
