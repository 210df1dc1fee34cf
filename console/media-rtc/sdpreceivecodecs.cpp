/*
 * Completes an SDP answer with the receive codecs the offer listed but the answer left out. Both
 * texts are split into session lines and m= sections, keeping the line ending and whether the text
 * ended with one, so join rebuilds an untouched text exactly. Sections are paired by index. For
 * each accepted audio or video section the missing payload types are appended to the m= line,
 * except a retransmission payload whose repaired codec would still be absent. Their attribute
 * lines are copied from the offer after the answer's last codec line.
 */
#include "console/media-rtc/sdpreceivecodecs.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

namespace korvane::rtc {

namespace {

// Holds the line-ending style, whether the text ended with one, the session lines before the first
// m=, and one line list per section that always starts with its m= line.
struct Sdp
{
    QString newline;
    bool trailingNewline = false;
    QStringList session;
    QList<QStringList> sections;
};

Sdp split(const QString &text)
{
    Sdp sdp;
    // A text with any CRLF is treated as all CRLF; otherwise lines end in LF.
    sdp.newline = text.contains(QLatin1String("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = text.split(sdp.newline);
    // A text ending in a newline splits into a final empty element, which is dropped here and
    // restored by join.
    sdp.trailingNewline = !lines.isEmpty() && lines.last().isEmpty();
    if (sdp.trailingNewline)
        lines.removeLast();
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QLatin1String("m=")))
            sdp.sections.append(QStringList{line});
        else if (sdp.sections.isEmpty())
            sdp.session.append(line);
        else
            sdp.sections.last().append(line);
    }
    return sdp;
}

QString join(const Sdp &sdp)
{
    QStringList lines = sdp.session;
    for (const QStringList &section : sdp.sections)
        lines << section;
    QString text = lines.join(sdp.newline);
    if (sdp.trailingNewline)
        text += sdp.newline;
    return text;
}

// "m=<kind> <port> <proto> <fmt> ..."
QStringList mLineParts(const QStringList &section)
{
    // SkipEmptyParts stops doubled spaces from producing empty formats. Sections always begin with
    // their m= line, so first() has a line to read.
    return section.first().split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool hasAttribute(const QStringList &section, QLatin1String attribute)
{
    // Compares whole lines, so an attribute matches only when it is the entire line.
    return section.contains(attribute);
}

// The payload type an attribute line belongs to ("a=rtpmap:96 VP8/90000" → "96"), else "".
QString payloadOfLine(const QString &line)
{
    for (const QLatin1String prefix : {QLatin1String("a=rtpmap:"), QLatin1String("a=fmtp:"), QLatin1String("a=rtcp-fb:")}) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).section(QLatin1Char(' '), 0, 0);
    }
    return {};
}

} // namespace

QString withOfferedReceiveCodecs(const QString &answer, const QString &offer)
{
    Sdp answered = split(answer);
    const Sdp offered = split(offer);
    static const QRegularExpression apt(QStringLiteral("^a=fmtp:(\\d+) .*\\bapt=(\\d+)"));
    bool changed = false;
    for (qsizetype i = 0; i < answered.sections.size() && i < offered.sections.size(); ++i) {
        QStringList &section = answered.sections[i];
        const QStringList &ours = offered.sections.at(i);
        QStringList answerParts = mLineParts(section);
        const QStringList offerParts = mLineParts(ours);
        // Fewer than four fields means no format list, and differing media kinds mean the pairing
        // is off, so the section is left alone.
        if (answerParts.size() < 4 || offerParts.size() < 4 || answerParts.at(0) != offerParts.at(0))
            continue;
        const QString kind = answerParts.at(0);
        if (kind != QLatin1String("m=video") && kind != QLatin1String("m=audio"))
            continue;
        // Only receive-only offer sections qualify; port 0 or inactive means the answer rejected
        // the section.
        if (!hasAttribute(ours, QLatin1String("a=recvonly")) || answerParts.at(1) == QLatin1String("0")
            || hasAttribute(section, QLatin1String("a=inactive")))
            continue;

        // Formats start at the fourth field, so "m=video 9 UDP/TLS/RTP/SAVPF 96 97" gives 96 and
        // 97.
        const QStringList present = answerParts.mid(3);
        QStringList missing;
        for (const QString &payload : offerParts.mid(3)) {
            if (!present.contains(payload) && !missing.contains(payload))
                missing << payload;
        }
        // A retransmission payload is only worth having with the codec it repairs.
        QHash<QString, QString> repairs;
        for (const QString &line : ours) {
            if (const auto match = apt.match(line); match.hasMatch())
                repairs.insert(match.captured(1), match.captured(2));
        }
        // Example: the offer has 96 VP8 and 97 rtx with apt=96, and the answer lists only 98. Both
        // 96 and 97 are missing; 97 stays because 96 is added too. Had the answer already listed
        // 96, 97 would stay as well.
        missing.removeIf([&](const QString &payload) {
            const auto repaired = repairs.constFind(payload);
            return repaired != repairs.cend() && !present.contains(*repaired) && !missing.contains(*repaired);
        });
        if (missing.isEmpty())
            continue;

        QStringList added;
        // Copies every offer line of a missing payload, in the offer's order.
        for (const QString &line : ours) {
            if (missing.contains(payloadOfLine(line)))
                added << line;
        }
        // Defaults to the section's end. The scan stops above index 0 (the m= line), and the first
        // codec line found from the bottom sets the insertion point just after it.
        qsizetype insertAt = section.size();
        for (qsizetype l = section.size() - 1; l > 0; --l) {
            if (!payloadOfLine(section.at(l)).isEmpty()) {
                insertAt = l + 1;
                break;
            }
        }
        for (qsizetype a = 0; a < added.size(); ++a)
            section.insert(insertAt + a, added.at(a));
        // Missing payloads go after the answer's own, so the answer's choices stay first.
        answerParts << missing;
        section[0] = answerParts.join(QLatin1Char(' '));
        changed = true;
    }
    // An unchanged answer is returned as the original string, line endings included.
    return changed ? join(answered) : answer;
}

} // namespace korvane::rtc
