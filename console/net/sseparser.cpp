/*
 * Turns a byte stream into Server-Sent Event payloads. feed collects each line in m_line and hands
 * every finished line to takeLine, which gathers data fields in m_data until a blank line
 * completes the event. All of this state, m_lastWasCr included, lasts across feed calls, so a line
 * or a CRLF may be split between pieces.
 */
#include "console/net/sseparser.h"

namespace korvane::hub {

// For example, "data: a\r\ndata: b\n\n" yields one event, "a\nb". On overflow, the events
// completed earlier in this same call are still returned.
QList<QByteArray> SseParser::feed(QByteArrayView bytes, QString *error)
{
    QList<QByteArray> events;
    for (char c : bytes) {
        // A line ends at CR, LF or CRLF; the LF of a CRLF must not end a second, empty line.
        if (c == '\n' && m_lastWasCr) {
            m_lastWasCr = false;
            continue;
        }
        m_lastWasCr = c == '\r';
        if (c == '\r' || c == '\n') {
            takeLine(m_line, &events);
            m_line.clear();
            continue;
        }
        m_line.append(c);
        if (m_line.size() + m_data.size() > m_maxEventSize) {
            *error = QStringLiteral("server-sent event larger than %1 bytes").arg(m_maxEventSize);
            return events;
        }
    }
    return events;
}

void SseParser::takeLine(QByteArrayView line, QList<QByteArray> *events)
{
    // A blank line ends the event. A lone "data:" line still yields an empty event, because
    // m_hasData was set.
    if (line.isEmpty()) {
        if (m_hasData)
            events->append(m_data);
        m_data.clear();
        m_hasData = false;
        return;
    }
    if (line.startsWith(':'))
        return;
    const qsizetype colon = line.indexOf(':');
    const QByteArrayView field = colon < 0 ? line : line.first(colon);
    if (field != "data")
        return;
    QByteArrayView value = colon < 0 ? QByteArrayView() : line.sliced(colon + 1);
    if (value.startsWith(' '))
        value = value.sliced(1);
    if (m_hasData)
        m_data.append('\n');
    m_data.append(value);
    m_hasData = true;
}

} // namespace korvane::hub
