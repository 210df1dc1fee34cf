/*
 * Parses a CSV export's bytes back into rows of cells, so tests compare cells rather than raw
 * text. A leading U+FEFF is dropped, commas outside quotes split cells, a doubled quote inside
 * quotes becomes one quote, and only CR LF outside quotes ends a row, so a lone CR or LF stays in
 * its cell.
 */
#pragma once

// Reads an RFC 4180 file back into rows of cells, for checking what an export wrote.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace korvane::test {

inline QList<QStringList> readCsv(const QByteArray &bytes)
{
    QString text = QString::fromUtf8(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    QList<QStringList> rows;
    QStringList row;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                cell += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                cell += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << cell;
            cell.clear();
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            row << cell;
            rows << row;
            row.clear();
            cell.clear();
            ++i;
        } else {
            cell += c;
        }
    }
    // Keeps a final row that has no CR LF after it; input ending in CR LF adds no empty row, so
    // a,b followed by CR LF gives one row with cells a and b.
    if (!cell.isEmpty() || !row.isEmpty())
        rows << (row << cell);
    return rows;
}

} // namespace korvane::test
