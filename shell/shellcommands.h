#pragma once

#include "console/core/bridge.h"

#include <optional>

namespace korvane::shell {

class StartAtLogin;

/// Which rules of the operating system apply (the rules are pure, so both are tested anywhere).
enum class Platform { Windows, Other };
#ifdef Q_OS_WIN
inline constexpr Platform CurrentPlatform = Platform::Windows;
#else
inline constexpr Platform CurrentPlatform = Platform::Other;
#endif

/// The device's name as the receipts of saved media report it: `COMPUTERNAME` when it is set and not
/// empty; otherwise "this computer" on Windows. Elsewhere, where `COMPUTERNAME` is rarely set, the host
/// name comes first and "this computer" only when there is none.
QString deviceNameFor(Platform platform, const std::optional<QString> &computerName, const QString &hostName);
/// The rule above for this process (its environment and host name).
QString deviceName();

/// The folder that holds `archive.json`: the roaming application-data folder on Windows
/// (`%APPDATA%\<app id>`, or the profile's `AppData/Roaming` when the variable is missing), the user's
/// data folder elsewhere (`$XDG_DATA_HOME/<app id>`).
QString dataFolderFor(Platform platform, const QString &appId, const QString &appDataVariable,
                      const QString &homeFolder, const QString &genericDataFolder);
/// The rule above for this process.
QString dataFolder(const QString &appId);

BridgeReply autostartGet(const StartAtLogin &registration);
BridgeReply autostartSet(StartAtLogin &registration, const QJsonObject &args);

} // namespace korvane::shell
