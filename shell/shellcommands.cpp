#include "shell/shellcommands.h"

#include "shell/startatlogin.h"

#include <QSysInfo>

namespace korvane::shell {

QString deviceName()
{
    if (qEnvironmentVariableIsSet("COMPUTERNAME")) {
        const QString name = qEnvironmentVariable("COMPUTERNAME");
        if (!name.isEmpty())
            return name;
    }
#ifndef Q_OS_WIN
    const QString host = QSysInfo::machineHostName();
    if (!host.isEmpty())
        return host;
#endif
    return QStringLiteral("this computer");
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
    if (!enabled.isBool())
        return BridgeReply::failure(QStringLiteral("invalid args: enabled must be a boolean"));
    const StartAtLogin::Result change = enabled.toBool() ? registration.enable() : registration.disable();
    if (!change.ok)
        return BridgeReply::failure(change.error);
    return autostartGet(registration);
}

} // namespace korvane::shell
