#pragma once

#include "console/core/bridge.h"

#include <QCoro/QCoroTask>

namespace korvane::shell {

class FilePicker;

/// `file_save_dialog` {title, suggestedName, filters}: the chosen path as `{path}`, or null when
/// cancelled. The user interface writes the file itself, only where the user chose.
QCoro::Task<BridgeReply> fileSaveDialog(FilePicker &picker, QJsonObject args);

/// `file_open_dialog` {title, filters, maxBytes}: the chosen file as `{name, size, bytes}` (`bytes` in
/// base64), or null when cancelled. A file over `maxBytes` is refused without being read.
QCoro::Task<BridgeReply> fileOpenDialog(FilePicker &picker, QJsonObject args);

/// Reads a file the user chose, refusing one over `maxBytes` before reading it.
BridgeReply readChosenFile(const QString &path, qint64 maxBytes);

} // namespace korvane::shell
