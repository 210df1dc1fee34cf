#pragma once

#include <QStringList>

namespace korvane::shell {

inline const QString MinimizedArgument = QStringLiteral("--minimized");

/// True when an argument after the program path is exactly `--minimized` (the start-at-login
/// registration launches the program with it). `--minimized=1` and the like do not count.
inline bool startsMinimized(const QStringList &arguments)
{
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments.at(i) == MinimizedArgument)
            return true;
    }
    return false;
}

} // namespace korvane::shell
