/*
 * Host side of the device-name and start-at-login bridge commands, plus the per-user data folder.
 * Each environment-reading helper delegates to a ...For function that takes the platform and
 * inputs explicitly, so every choice can be exercised with any values.
 */
#include "shell/shellcommands.h"

#include "shell/startatlogin.h"

#include <QDir>
#include <QStandardPaths>
#include <QSysInfo>

namespace korvane::shell {

QString deviceNameFor(Platform platform, const std::optional<QString> &computerName, const QString &hostName)
{
    // A non-blank COMPUTERNAME wins, trimmed; then the host name outside Windows; then a fixed
    // text. For example, "  desk-7 " gives "desk-7".
    if (computerName && !computerName->trimmed().isEmpty())
        return computerName->trimmed();
    if (platform != Platform::Windows && !hostName.trimmed().isEmpty())
        return hostName.trimmed();
    return QStringLiteral("this computer");
}

QString deviceName()
{
    std::optional<QString> computerName;
    if (qEnvironmentVariableIsSet("COMPUTERNAME"))
        computerName = qEnvironmentVariable("COMPUTERNAME");
    // On Windows the host name is passed empty, so only COMPUTERNAME or the fixed text can apply.
    return deviceNameFor(CurrentPlatform, computerName,
                         CurrentPlatform == Platform::Windows ? QString() : QSysInfo::machineHostName());
}

QString dataFolderFor(Platform platform, const QString &appId, const QString &appDataVariable,
                      const QString &homeFolder, const QString &genericDataFolder)
{
    if (platform == Platform::Windows) {
        // An unset or empty APPDATA falls back to the home folder's AppData/Roaming; backslashes
        // become slashes, so "C:\U\AppData\Roaming" with appId "x" gives "C:/U/AppData/Roaming/x".
        const QString roaming = appDataVariable.isEmpty()
                                    ? QDir(homeFolder).filePath(QStringLiteral("AppData/Roaming"))
                                    : QString(appDataVariable).replace(QLatin1Char('\\'), QLatin1Char('/'));
        return QDir(roaming).filePath(appId);
    }
    return QDir(genericDataFolder).filePath(appId);
}

QString dataFolder(const QString &appId)
{
    return dataFolderFor(CurrentPlatform, appId, qEnvironmentVariable("APPDATA"), QDir::homePath(),
                         QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
}

BridgeReply autostartGet(const StartAtLogin &registration)
{
    const StartAtLogin::Result state = registration.query();
    if (!state.ok)
        return BridgeReply::failure(state.error);
    return BridgeReply::success(state.enabled);
}

BridgeReply autostartSet(StartAtLogin &registration, const QJsonObject &args)
{
    const QJsonValue enabled = args.value(QStringLiteral("enabled"));
    // Only a JSON boolean is accepted; a missing key, string or number is refused before the
    // registration changes.
    if (!enabled.isBool())
        return BridgeReply::failure(QStringLiteral("invalid args: enabled must be a boolean"));
    const StartAtLogin::Result change = enabled.toBool() ? registration.enable() : registration.disable();
    if (!change.ok)
        return BridgeReply::failure(change.error);
    // The reply carries the state read back after the change, not the requested value.
    return autostartGet(registration);
}

} // namespace korvane::shell
