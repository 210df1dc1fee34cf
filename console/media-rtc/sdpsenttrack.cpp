/*
 * Completes an SDP offer line by line: lines are grouped into media sections, each opened by an
 * "m=" line, and a section is written out whole when the next one starts or the text ends. Lines
 * before the first section pass through unchanged, and the text keeps its own line ending (CRLF
 * when any is present, else LF) and any final one.
 */
#include "console/media-rtc/sdpsenttrack.h"

#include <QStringList>

namespace korvane::rtc {

QString withSentTrack(const QString &sdp, const SentTrack &track)
{
    const QString eol = sdp.contains(QStringLiteral("\r\n")) ? QStringLiteral("\r\n") : QStringLiteral("\n");
    QStringList lines = sdp.split(eol);
    // Splitting text that ends in the separator leaves an empty last entry; it is dropped so no
    // section gains a blank line, then restored by the join.
    const bool endsWithEol = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithEol)
        lines.removeLast();

    QStringList out;
    QStringList section;
    const auto flush = [&] {
        if (section.isEmpty())
            return;
        const bool media = section.first().startsWith(QLatin1String("m=") + track.kind + QLatin1Char(' '));
        bool sending = false;
        bool announced = false;
        for (const QString &line : std::as_const(section)) {
            sending |= line == QLatin1String("a=sendrecv") || line == QLatin1String("a=sendonly");
            announced |= line.startsWith(QLatin1String("a=ssrc:")) || line.startsWith(QLatin1String("a=msid:"));
        }
        out << section;
        // The lines go after the section's last line, and only when it sends; a section that
        // already holds any a=ssrc or a=msid line is left as it was.
        if (media && sending && !announced) {
            const QString msid = track.streamId + QLatin1Char(' ') + track.trackId;
            out << QStringLiteral("a=msid:%1").arg(msid) << QStringLiteral("a=ssrc:%1 cname:%2").arg(track.ssrc).arg(track.cname)
                << QStringLiteral("a=ssrc:%1 msid:%2").arg(track.ssrc).arg(msid);
        }
        section.clear();
    };
    for (const QString &line : std::as_const(lines)) {
        if (line.startsWith(QLatin1String("m="))) {
            flush();
            section << line;
        } else if (section.isEmpty()) {
            out << line;
        } else {
            section << line;
        }
    }
    flush();
    return out.join(eol) + (endsWithEol ? eol : QString());
}

} // namespace korvane::rtc
