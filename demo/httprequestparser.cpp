/*
 * Parses the request line and headers at the front of a buffer into a RequestHead without
 * consuming anything. A buffer with no blank line yet gives Incomplete, and bad input gives
 * Malformed with a status and a text. A complete head also reports the head length, the body
 * length, whether to close afterwards and whether it asks for a WebSocket upgrade. The caller uses
 * these to decide how many bytes to read.
 */
#include "demo/httprequestparser.h"

#include <QUrl>

namespace korvane::demo {

namespace {
constexpr qsizetype MaxHeadBytes = 64 * 1024;
// Support messages carry files of up to 25 MB in a multipart body; a 16 MiB list import wrapped in JSON
// fits too.
constexpr qsizetype MaxBodyBytes = 32 * 1024 * 1024;

bool isToken(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (char c : text) {
        // Spaces, control bytes and 127 fail. Where char is signed, bytes above 127 are negative
        // and fail the first test.
        if (c <= ' ' || c >= 127)
            return false;
    }
    return true;
}

RequestHead malformed(int status, const QString &error)
{
    RequestHead head;
    head.state = RequestHead::State::Malformed;
    head.errorStatus = status;
    head.error = error;
    return head;
}
} // namespace

RequestHead parseRequestHead(const QByteArray &buffer)
{
    const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
    // A head over 64 KiB is refused whether or not its end has arrived, so a buffer without a
    // blank line cannot grow without limit.
    if (headEnd > MaxHeadBytes || (headEnd < 0 && buffer.size() > MaxHeadBytes))
        return malformed(431, QStringLiteral("The request headers are too large."));
    // The default RequestHead is Incomplete.
    if (headEnd < 0)
        return {};

    // Split on '\n' only; trimming each line removes the trailing '\r'.
    const QList<QByteArray> lines = buffer.left(headEnd).split('\n');
    // Example: "GET /a%20b?x=1 HTTP/1.1" gives the path "/a b" and the query "x=1". A double space
    // produces an empty part and fails the count of three.
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    if (requestLine.size() != 3 || !isToken(requestLine[0]) || !requestLine[1].startsWith('/') ||
        !requestLine[2].startsWith("HTTP/1.")) {
        return malformed(400, QStringLiteral("Malformed request line."));
    }

    RequestHead head;
    HttpRequest &request = head.request;
    request.method = requestLine[0];
    const QByteArray target = requestLine[1];
    const qsizetype question = target.indexOf('?');
    request.path = QUrl::fromPercentEncoding(target.left(question < 0 ? target.size() : question));
    if (question >= 0)
        request.query = QUrlQuery(QString::fromUtf8(target.mid(question + 1)));

    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // A header with no name, such as ": x", or with a space before the colon, such as "Host :
        // x", gives 400.
        if (colon <= 0 || !isToken(line.left(colon)))
            return malformed(400, QStringLiteral("Malformed request header."));
        request.headers.append({line.left(colon).toLower(), line.mid(colon + 1).trimmed()});
    }
    // The 4 covers the "\r\n\r\n".
    head.headBytes = headEnd + 4;
    // HTTP/1.0 always closes, even when it sends a keep-alive header.
    head.closeAfter = request.header("connection").toLower() == "close" || requestLine[2] == "HTTP/1.0";
    head.upgrade = request.method == "GET" && request.header("upgrade").toLower().contains("websocket");

    // Upgrade requests skip the body checks, so bodyBytes stays 0.
    if (!head.upgrade) {
        // Any Transfer-Encoding is refused, not only chunked.
        if (!request.header("transfer-encoding").isEmpty())
            return malformed(501, QStringLiteral("Chunked request bodies are not supported."));
        const QByteArray lengthText = request.header("content-length");
        if (!lengthText.isEmpty()) {
            bool ok = false;
            // Example: "abc" or "-1" gives 400, and "40000000", which is over 33554432, gives 413.
            head.bodyBytes = lengthText.toLongLong(&ok);
            if (!ok || head.bodyBytes < 0)
                return malformed(400, QStringLiteral("Malformed Content-Length."));
            if (head.bodyBytes > MaxBodyBytes)
                return malformed(413, QStringLiteral("The request body is too large."));
        }
    }
    head.state = RequestHead::State::Complete;
    return head;
}

} // namespace korvane::demo
