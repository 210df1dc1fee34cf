#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace korvane::demo::hubprotocol {

// The JSON hub protocol: every message is a JSON object followed by the record separator 0x1E.
constexpr char RecordSeparator = '\x1e';

enum MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

// Removes every complete record from the front of the buffer and returns them without separators.
QList<QByteArray> takeRecords(QByteArray &buffer);

// A message from the client, or why it is not one.
struct Incoming {
    std::optional<QJsonObject> message;
    QString error;
};
Incoming parseMessage(const QByteArray &record);

// The handshake request: the protocol name and version, or why they are refused.
QString checkHandshake(const QByteArray &record);

QByteArray encode(const QJsonObject &message);
QJsonObject invocation(const QString &target, const QJsonArray &arguments);
QJsonObject completion(const QString &invocationId, const QJsonValue &result);
QJsonObject completionError(const QString &invocationId, const QString &error);
QJsonObject ping();
QJsonObject close(const QString &error);

} // namespace korvane::demo::hubprotocol
