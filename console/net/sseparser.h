#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

namespace korvane::hub {

/// Splits a Server-Sent Events stream into the data of its events. Only `data:` fields matter to the
/// hub; comments and other fields are skipped. Bytes may arrive in any pieces.
class SseParser {
public:
    explicit SseParser(qsizetype maxEventSize) : m_maxEventSize(maxEventSize) {}

    /// Feeds more of the stream; returns the data of every event it completes (several `data:` lines
    /// of one event are joined with a line break). Sets `error` when an event or line grows past the
    /// limit; the stream is then unusable.
    QList<QByteArray> feed(QByteArrayView bytes, QString *error);

private:
    void takeLine(QByteArrayView line, QList<QByteArray> *events);

    qsizetype m_maxEventSize;
    QByteArray m_line;
    QByteArray m_data;
    bool m_hasData = false;
    bool m_lastWasCr = false;
};

} // namespace korvane::hub
