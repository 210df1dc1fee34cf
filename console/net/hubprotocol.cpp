/*
 * Turns hub messages into compact JSON records ended by the record separator, and back again. The
 * Message factories build outgoing messages, encode writes only the members that belong to the
 * type, and parseRecord checks each incoming record member by member. decode walks a receive
 * buffer record by record, stops at the first malformed or oversize record and reports how many
 * bytes were fully used, so the caller keeps the unfinished tail for its next read. The handshake
 * pair handles the first record on a connection, which is read without a message type.
 */
#include "console/net/hubprotocol.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace korvane::hub {

Message Message::invocation(QString target, QJsonArray arguments, QString invocationId)
{
    Message m;
    m.type = MessageType::Invocation;
    m.target = std::move(target);
    m.arguments = std::move(arguments);
    m.invocationId = std::move(invocationId);
    return m;
}

Message Message::completion(QString invocationId, QJsonValue result)
{
    Message m;
    m.type = MessageType::Completion;
    m.invocationId = std::move(invocationId);
    m.result = std::move(result);
    // hasResult makes encode write "result" even when the value is null; a failed completion
    // leaves it false.
    m.hasResult = true;
    return m;
}

Message Message::failedCompletion(QString invocationId, QString error)
{
    Message m;
    m.type = MessageType::Completion;
    m.invocationId = std::move(invocationId);
    m.error = std::move(error);
    return m;
}

Message Message::ping()
{
    // A default Message already has type Ping, so encode writes only {"type":6}.
    return Message{};
}

Message Message::close(std::optional<QString> error, bool allowReconnect)
{
    Message m;
    m.type = MessageType::Close;
    m.error = std::move(error);
    m.allowReconnect = allowReconnect;
    return m;
}

QByteArray encode(const Message &message)
{
    // The type goes out as its enum number, e.g. Invocation as 1.
    QJsonObject object{{QLatin1String("type"), int(message.type)}};
    switch (message.type) {
    case MessageType::Invocation:
        // An empty id is left out, as for events.
        if (!message.invocationId.isEmpty())
            object.insert(QLatin1String("invocationId"), message.invocationId);
        object.insert(QLatin1String("target"), message.target);
        object.insert(QLatin1String("arguments"), message.arguments);
        break;
    case MessageType::Completion:
        object.insert(QLatin1String("invocationId"), message.invocationId);
        // An error takes precedence over a result; with neither, the completion carries only its
        // id.
        if (message.error)
            object.insert(QLatin1String("error"), *message.error);
        else if (message.hasResult)
            object.insert(QLatin1String("result"), message.result);
        break;
    case MessageType::Close:
        if (message.error)
            object.insert(QLatin1String("error"), *message.error);
        // Written only when true, because a missing member is read back as false.
        if (message.allowReconnect)
            object.insert(QLatin1String("allowReconnect"), true);
        break;
    // Ping and the stream types carry nothing beyond the type.
    default:
        break;
    }
    QByteArray record = QJsonDocument(object).toJson(QJsonDocument::Compact);
    record.append(RecordSeparator);
    return record;
}

namespace {

std::optional<QJsonObject> recordObject(QByteArrayView record, QString *error)
{
    QJsonParseError parseError;
    // The parser reads the record where it lies; copying every record would cost as much as a parse.
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(record.data(), record.size()), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error = QStringLiteral("hub record is not valid JSON: %1").arg(parseError.errorString());
        return std::nullopt;
    }
    if (!document.isObject()) {
        *error = QStringLiteral("hub record is not a JSON object");
        return std::nullopt;
    }
    return document.object();
}

// A missing or null member counts as absent and leaves *out unchanged; only a present non-text
// value is an error.
bool optionalText(const QJsonObject &object, QLatin1String name, QString *out, QString *error)
{
    const QJsonValue value = object.value(name);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString()) {
        *error = QStringLiteral("hub record member \"%1\" is not text").arg(name);
        return false;
    }
    *out = value.toString();
    return true;
}

} // namespace

std::optional<Message> parseRecord(QByteArrayView record, QString *error)
{
    error->clear();
    // Servers write their keep-alive exactly like this, and on a quiet connection it is nearly all
    // that arrives: no need to build a JSON document for it.
    if (record == QByteArrayView("{\"type\":6}"))
        return Message::ping();
    const auto object = recordObject(record, error);
    if (!object)
        return std::nullopt;

    const QJsonValue type = object->value(QLatin1String("type"));
    // The type must be a whole number: 1.5 gives toInt() 0, which differs from 1.5, so it is
    // refused; a string "1" fails isDouble.
    if (!type.isDouble() || type.toDouble() != double(type.toInt())) {
        *error = QStringLiteral("hub record has no message type");
        return std::nullopt;
    }

    Message m;
    switch (type.toInt()) {
    case int(MessageType::Invocation): {
        m.type = MessageType::Invocation;
        // Invocations without an id keep an empty invocationId.
        if (!optionalText(*object, QLatin1String("invocationId"), &m.invocationId, error))
            return std::nullopt;
        const QJsonValue target = object->value(QLatin1String("target"));
        if (!target.isString() || target.toString().isEmpty()) {
            *error = QStringLiteral("hub invocation has no target");
            return std::nullopt;
        }
        m.target = target.toString();
        const QJsonValue arguments = object->value(QLatin1String("arguments"));
        // Missing arguments become an empty list, but an explicit null is refused.
        if (!arguments.isUndefined() && !arguments.isArray()) {
            *error = QStringLiteral("hub invocation arguments are not a list");
            return std::nullopt;
        }
        m.arguments = arguments.toArray();
        return m;
    }
    case int(MessageType::Completion): {
        m.type = MessageType::Completion;
        const QJsonValue id = object->value(QLatin1String("invocationId"));
        // The id must be text, though it may be empty.
        if (!id.isString()) {
            *error = QStringLiteral("hub completion has no invocation id");
            return std::nullopt;
        }
        m.invocationId = id.toString();
        const QJsonValue failure = object->value(QLatin1String("error"));
        if (!failure.isUndefined() && !failure.isNull()) {
            if (!failure.isString()) {
                *error = QStringLiteral("hub completion error is not text");
                return std::nullopt;
            }
            m.error = failure.toString();
        }
        // A failed completion has no result, whatever else the record carries.
        const QJsonValue result = object->value(QLatin1String("result"));
        m.hasResult = !m.error && !result.isUndefined();
        // A "result" of null is present, so hasResult is true and the value is null.
        if (m.hasResult)
            m.result = result;
        return m;
    }
    case int(MessageType::Ping):
        m.type = MessageType::Ping;
        return m;
    case int(MessageType::Close): {
        m.type = MessageType::Close;
        QString reason;
        if (!optionalText(*object, QLatin1String("error"), &reason, error))
            return std::nullopt;
        // An empty reason is treated as no reason, leaving error unset.
        if (!reason.isEmpty())
            m.error = reason;
        // A non-boolean value reads as false.
        m.allowReconnect = object->value(QLatin1String("allowReconnect")).toBool(false);
        return m;
    }
    // This also catches numbers such as 0 or -1; the error stays cleared from the start, which
    // decode reads as a record to skip.
    default:
        // Streaming and newer message types: this client never asks for them; skip quietly.
        return std::nullopt;
    }
}

DecodeResult decode(QByteArrayView buffer, qsizetype maxRecordSize,
                    const std::function<bool(Message &&)> &visit)
{
    DecodeResult result;
    qsizetype start = 0;
    while (start < buffer.size()) {
        const qsizetype end = buffer.indexOf(RecordSeparator, start);
        // Without a separator the length is the whole unfinished tail, so the size check below can
        // refuse a record before it ends: with maxRecordSize 10, twelve bytes with no separator
        // already fail.
        const qsizetype length = (end < 0 ? buffer.size() : end) - start;
        if (length > maxRecordSize) {
            result.error = QStringLiteral("hub record larger than %1 bytes").arg(maxRecordSize);
            return result;
        }
        if (end < 0)
            break; // the rest has not arrived yet
        QString error;
        auto message = parseRecord(buffer.sliced(start, length), &error);
        // Only a malformed record sets the error; a skipped record of unknown type leaves it empty
        // and decoding goes on.
        if (!error.isEmpty()) {
            result.error = error;
            return result;
        }
        // consumed moves past each record before visit runs, so skipped records and the record
        // that stops the loop both count as used.
        start = end + 1;
        result.consumed = start;
        if (message && !visit(std::move(*message)))
            break;
    }
    return result;
}

DecodeResult decode(QByteArrayView buffer, qsizetype maxRecordSize)
{
    QList<Message> messages;
    // The list is filled through the visiting overload, so both overloads share one decoding path.
    DecodeResult result = decode(buffer, maxRecordSize, [&messages](Message &&message) {
        messages.append(std::move(message));
        return true;
    });
    result.messages = std::move(messages);
    return result;
}

QByteArray handshakeRequest()
{
    // The separator byte is written as an escape at the end of the literal.
    return QByteArrayLiteral("{\"protocol\":\"json\",\"version\":1}\x1e");
}

HandshakeResult parseHandshakeResponse(QByteArrayView buffer, qsizetype maxRecordSize)
{
    HandshakeResult result;
    const qsizetype end = buffer.indexOf(RecordSeparator);
    // The same early size check as in decode, so an endless first record cannot grow the buffer.
    if ((end < 0 ? buffer.size() : end) > maxRecordSize) {
        result.error = QStringLiteral("hub handshake answer larger than %1 bytes").arg(maxRecordSize);
        return result;
    }
    // Nothing complete yet: complete stays false and consumed 0, and the caller waits for more
    // bytes.
    if (end < 0)
        return result;
    result.complete = true;
    result.consumed = end + 1;
    QString error;
    // The parsed slice stops before the separator, while consumed counts it.
    const auto object = recordObject(buffer.first(end), &error);
    if (!object) {
        result.error = QStringLiteral("malformed hub handshake answer: %1").arg(error);
        return result;
    }
    const QJsonValue refusal = object->value(QLatin1String("error"));
    // A refusal given as text is shown as sent; any other non-null error value gets the generic
    // message.
    if (!refusal.isUndefined() && !refusal.isNull())
        result.error =
            refusal.isString() ? refusal.toString() : QStringLiteral("the hub refused the handshake");
    return result;
}

} // namespace korvane::hub
