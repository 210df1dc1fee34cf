/*
 * Adds an RTX payload type for every video codec in an SDP that has none. It first collects every
 * payload number used anywhere in the text, then walks the m= sections. In each video section it
 * lists the codecs named by a=rtpmap, leaving out repair formats, and the codecs an apt= fmtp
 * already repairs. Each codec without repair gets the lowest unused number from 96 to 127,
 * appended to the m= line, with rtpmap and fmtp lines inserted after the section's last codec
 * line. The line-ending style and any trailing newline are kept.
 */
#include "console/media-rtc/sdpretransmission.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace korvane::rtc {

namespace {

struct Section
{
    QStringList lines;
};

bool isRepairCodec(const QString &name)
{
    // Compared case-insensitively, so "rtx" and "RTX" both count as repair formats.
    const QString upper = name.toUpper();
    return upper == QLatin1String("RTX") || upper == QLatin1String("RED") || upper == QLatin1String("ULPFEC")
           || upper == QLatin1String("FLEXFEC-03");
}

} // namespace

QString withRetransmissionForEveryVideoCodec(const QString &sdp)
{
    const QString newline = sdp.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(newline);
    const bool trailingNewline = !lines.isEmpty() && lines.last().isEmpty();
    if (trailingNewline)
        lines.removeLast();

    static const QRegularExpression rtpmap(QStringLiteral("^a=rtpmap:(\\d+) ([^/]+)/"));
    static const QRegularExpression apt(QStringLiteral("^a=fmtp:(\\d+) .*apt=(\\d+)"));
    QSet<int> used;
    // Numbers are gathered from every section, audio included, so a new RTX number never clashes
    // with one used elsewhere in the text.
    for (const QString &line : std::as_const(lines)) {
        if (const auto match = rtpmap.match(line); match.hasMatch())
            used.insert(match.captured(1).toInt());
        if (line.startsWith(QLatin1String("m="))) {
            const QStringList parts = line.split(QLatin1Char(' '));
            for (qsizetype i = 3; i < parts.size(); ++i)
                used.insert(parts.at(i).toInt());
        }
    }
    // Marks each number as used when handing it out, so two codecs never share one; returns -1
    // once 96 to 127 are all taken.
    const auto freePayload = [&used]() {
        for (int candidate = 96; candidate <= 127; ++candidate) {
            if (!used.contains(candidate)) {
                used.insert(candidate);
                return candidate;
            }
        }
        return -1;
    };

    QStringList out;
    qsizetype start = 0;
    // The session lines before the first m= form the first chunk; it does not start with "m=video
    // " and passes through unchanged.
    while (start < lines.size()) {
        qsizetype end = start + 1;
        while (end < lines.size() && !lines.at(end).startsWith(QLatin1String("m=")))
            ++end;
        QStringList section = lines.mid(start, end - start);
        if (section.first().startsWith(QLatin1String("m=video "))) {
            QList<int> codecs;
            QSet<int> repaired;
            // Index of the last rtpmap, fmtp or rtcp-fb line. It stays 0 when there is none, so
            // the new lines then follow the m= line directly.
            qsizetype lastCodecLine = 0;
            for (qsizetype i = 0; i < section.size(); ++i) {
                const QString &line = section.at(i);
                if (const auto match = rtpmap.match(line); match.hasMatch()) {
                    if (!isRepairCodec(match.captured(2)))
                        codecs.append(match.captured(1).toInt());
                    lastCodecLine = i;
                } else if (const auto aptMatch = apt.match(line); aptMatch.hasMatch()) {
                    repaired.insert(aptMatch.captured(2).toInt());
                    lastCodecLine = i;
                } else if (line.startsWith(QLatin1String("a=fmtp:")) || line.startsWith(QLatin1String("a=rtcp-fb:"))) {
                    lastCodecLine = i;
                }
            }
            QStringList added;
            for (int codec : std::as_const(codecs)) {
                // Example: VP8 96 with "a=fmtp:97 apt=96" is skipped, while H264 102 with free 98
                // gets "a=rtpmap:98 rtx/90000" and "a=fmtp:98 apt=102".
                if (repaired.contains(codec))
                    continue;
                const int payload = freePayload();
                // Once the dynamic range runs out, the remaining codecs get no RTX; the codecs
                // already handled keep their lines.
                if (payload < 0)
                    break;
                section[0] += QStringLiteral(" %1").arg(payload);
                added << QStringLiteral("a=rtpmap:%1 rtx/90000").arg(payload)
                      << QStringLiteral("a=fmtp:%1 apt=%2").arg(payload).arg(codec);
            }
            // Inserted in order after the last codec line, so each rtpmap stays right before its
            // fmtp.
            for (qsizetype i = 0; i < added.size(); ++i)
                section.insert(lastCodecLine + 1 + i, added.at(i));
        }
        out << section;
        start = end;
    }
    QString result = out.join(newline);
    if (trailingNewline)
        result += newline;
    return result;
}

} // namespace korvane::rtc
