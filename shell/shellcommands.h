#pragma once

#include "console/core/bridge.h"

namespace korvane::shell {

class StartAtLogin;

/// The device's name as the receipts of saved media report it: `COMPUTERNAME` when set, else the
/// host name, else "this computer".
QString deviceName();

BridgeReply autostartGet(const StartAtLogin &registration);
BridgeReply autostartSet(StartAtLogin &registration, const QJsonObject &args);

} // namespace korvane::shell
