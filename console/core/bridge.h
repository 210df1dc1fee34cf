#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace korvane {

/// One named command from the user interface to the desktop shell.
struct BridgeCall {
    QString command;
    QJsonObject args;
    /// Raw request body; only `archive_write_file` sends one (and its argument as a header).
    std::optional<QByteArray> rawBody;
    /// Request headers, names in lower case.
    QHash<QString, QString> headers;
};

/// One JSON value, or a plain-text error.
struct BridgeReply {
    QJsonValue value;
    QString error;
    bool ok = true;

    static BridgeReply success(QJsonValue v) { return {std::move(v), {}, true}; }
    static BridgeReply failure(QString message) { return {QJsonValue::Null, std::move(message), false}; }
};

/// How the user interface reaches the desktop shell: the shell implements this and hands it in at
/// start-up. When it is absent the user interface is "not inside the desktop app".
class Bridge {
public:
    virtual ~Bridge() = default;
    virtual QCoro::Task<BridgeReply> invoke(BridgeCall call) = 0;
};

} // namespace korvane
