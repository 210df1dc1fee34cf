#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QJsonArray>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace korvane::hub {

/// Every JSON hub record ends with this byte.
inline constexpr char RecordSeparator = '\x1e';

/// No record from the server may be larger than this; a longer one is refused, so a broken or hostile
/// server cannot make the client buffer without end.
inline constexpr qsizetype DefaultMaxRecordSize = 1024 * 1024;

enum class MessageType {
    Invocation = 1,
    StreamItem = 2,
    Completion = 3,
    StreamInvocation = 4,
    CancelInvocation = 5,
    Ping = 6,
    Close = 7,
};

/// One hub message. Only the members that belong to `type` are meaningful.
struct Message {
    MessageType type = MessageType::Ping;
    QString invocationId; // Invocation (absent for events), Completion
    QString target;       // Invocation
    QJsonArray arguments; // Invocation
    QJsonValue result;    // Completion, when `hasResult`
    bool hasResult = false;
    std::optional<QString> error; // Completion (failed), Close (reason)
    bool allowReconnect = false;  // Close

    static Message invocation(QString target, QJsonArray arguments, QString invocationId = {});
    static Message completion(QString invocationId, QJsonValue result);
    static Message failedCompletion(QString invocationId, QString error);
    static Message ping();
    static Message close(std::optional<QString> error, bool allowReconnect = false);
};

/// The outcome of decoding a buffer: the complete messages in order, how many bytes they used (the
/// rest is the start of a record that has not fully arrived), and the first error, after which
/// decoding stops. Records of unknown type are skipped, as the protocol asks of clients.
struct DecodeResult {
    QList<Message> messages;
    qsizetype consumed = 0;
    QString error;

    bool ok() const { return error.isEmpty(); }
};

/// One message as a record, separator included.
QByteArray encode(const Message &message);

/// Decodes every complete record in `buffer`.
DecodeResult decode(QByteArrayView buffer, qsizetype maxRecordSize = DefaultMaxRecordSize);

/// The same, handing each message to `visit` as soon as it is decoded instead of collecting them; the
/// result's `messages` stays empty. `visit` returns false to stop early (`consumed` then ends after
/// the record it was given).
DecodeResult decode(QByteArrayView buffer, qsizetype maxRecordSize,
                    const std::function<bool(Message &&)> &visit);

/// One record (without separator) as a message; `std::nullopt` with `error` set when it is malformed,
/// and also `std::nullopt` with an empty `error` for a well-formed record of a type we do not handle.
std::optional<Message> parseRecord(QByteArrayView record, QString *error);

/// The handshake the client sends first: JSON protocol, version 1.
QByteArray handshakeRequest();

/// The server's handshake answer, which is the first record on the connection.
struct HandshakeResult {
    bool complete = false;  // a full record has arrived
    qsizetype consumed = 0; // bytes of the handshake record, separator included
    QString error;          // the server refused, or the record is malformed
};
HandshakeResult parseHandshakeResponse(QByteArrayView buffer, qsizetype maxRecordSize = DefaultMaxRecordSize);

} // namespace korvane::hub
