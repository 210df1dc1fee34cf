/*
 * Frames and checks messages of the JSON hub protocol without keeping any state. takeRecords cuts
 * the caller's inbound buffer at record separators. parseMessage and checkHandshake each validate
 * one record and report a problem as an error text rather than failing. The builders produce
 * outgoing objects, and encode turns one into a compact, separator-terminated record. The caller
 * owns the buffer and decides what an error means for the connection.
 */
#include "demo/hubprotocol.h"

#include <QJsonDocument>

namespace korvane::demo::hubprotocol {

// An unterminated tail stays in the buffer for the next call. With the bytes A, separator, B,
// separator, C it returns A and B, removes the first four bytes and leaves C waiting. Two
// separators in a row yield an empty record, and a buffer without any separator is left untouched
// with an empty list returned.
QList<QByteArray> takeRecords(QByteArray &buffer)
{
    QList<QByteArray> records;
    qsizetype start = 0;
    for (qsizetype end = buffer.indexOf(RecordSeparator); end >= 0;
         end = buffer.indexOf(RecordSeparator, start)) {
        records.append(buffer.mid(start, end - start));
        start = end + 1;
    }
    buffer.remove(0, start);
    return records;
}

Incoming parseMessage(const QByteArray &record)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(record, &error);
    if (error.error != QJsonParseError::NoError)
        return {std::nullopt, QStringLiteral("Error reading JSON: %1.").arg(error.errorString())};
    if (!doc.isObject())
        return {std::nullopt, QStringLiteral("A hub message must be a JSON object.")};
    const QJsonObject message = doc.object();
    const QJsonValue type = message.value(QStringLiteral("type"));
    // The type must be a whole number. A value such as 1.5 fails the comparison and is refused
    // like a missing type. Unknown whole numbers such as 9 pass and are returned, so the caller
    // decides what to do with them.
    if (!type.isDouble() || type.toDouble() != static_cast<double>(type.toInt()))
        return {std::nullopt, QStringLiteral("Missing required property 'type'.")};
    if (type.toInt() == Invocation || type.toInt() == StreamInvocation) {
        if (!message.value(QStringLiteral("target")).isString())
            return {std::nullopt, QStringLiteral("Missing required property 'target'.")};
        if (!message.value(QStringLiteral("arguments")).isArray())
            return {std::nullopt, QStringLiteral("Missing required property 'arguments'.")};
        const QJsonValue id = message.value(QStringLiteral("invocationId"));
        // An absent or null id is accepted; the server treats such an invocation as one that
        // expects no completion.
        if (!id.isUndefined() && !id.isNull() && !id.isString())
            return {std::nullopt, QStringLiteral("Expected 'invocationId' to be of type String.")};
    }
    return {message, QString()};
}

QString checkHandshake(const QByteArray &record)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(record, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return QStringLiteral("Handshake request is not a JSON object.");
    const QJsonObject request = doc.object();
    const QString protocol = request.value(QStringLiteral("protocol")).toString();
    // A missing protocol reads as an empty string, so the message names '' as the refused
    // protocol.
    if (protocol != QStringLiteral("json"))
        return QStringLiteral("The protocol '%1' is not supported.").arg(protocol);
    // The version must be a JSON number of at least 1. A version of 0, or the string "1", is
    // refused.
    if (!request.value(QStringLiteral("version")).isDouble() ||
        request.value(QStringLiteral("version")).toInt() < 1)
        return QStringLiteral("The server does not support version %1 of the 'json' protocol.")
            .arg(request.value(QStringLiteral("version")).toVariant().toString());
    return QString();
}

QByteArray encode(const QJsonObject &message)
{
    // Compact output contains no newlines, so the separator appended here is the only framing byte
    // the client has to look for.
    return QJsonDocument(message).toJson(QJsonDocument::Compact) + RecordSeparator;
}

QJsonObject invocation(const QString &target, const QJsonArray &arguments)
{
    return {{QStringLiteral("type"), Invocation},
            {QStringLiteral("target"), target},
            {QStringLiteral("arguments"), arguments}};
}

QJsonObject completion(const QString &invocationId, const QJsonValue &result)
{
    QJsonObject message{{QStringLiteral("type"), Completion}, {QStringLiteral("invocationId"), invocationId}};
    // A method without a result answers with no "result" member at all.
    if (!result.isUndefined())
        message.insert(QStringLiteral("result"), result);
    return message;
}

QJsonObject completionError(const QString &invocationId, const QString &error)
{
    return {{QStringLiteral("type"), Completion},
            {QStringLiteral("invocationId"), invocationId},
            {QStringLiteral("error"), error}};
}

QJsonObject ping()
{
    return {{QStringLiteral("type"), Ping}};
}

QJsonObject close(const QString &error)
{
    QJsonObject message{{QStringLiteral("type"), Close}};
    // An empty error text produces a plain close message without an "error" member.
    if (!error.isEmpty())
        message.insert(QStringLiteral("error"), error);
    return message;
}

} // namespace korvane::demo::hubprotocol
