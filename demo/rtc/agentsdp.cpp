/*
 * Reads an SDP offer with plain line matching, without a full parser. It splits the offer into
 * media sections with their mids and ICE usernames, picks a payload type for each codec the agent
 * can send, and finds a dynamic payload type that no m= line lists. Each line is split on newline
 * and then trimmed, so CRLF endings parse the same.
 */
#include "demo/rtc/agentsdp.h"

#include <QHash>
#include <QSet>
#include <QStringList>

namespace korvane::demo {

QList<SdpSection> sdpSections(const QString &sdp)
{
    QList<SdpSection> sections;
    QString sessionUfrag;
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            // A new section starts with the session-level ufrag and keeps it unless its own
            // a=ice-ufrag follows. The kind is the first token after "m=", so "m=video 9
            // UDP/TLS/RTP/SAVPF 96" gives "video".
            sections.append({line.mid(2).section(QLatin1Char(' '), 0, 0), QString(), sessionUfrag});
        } else if (line.startsWith(QLatin1String("a=mid:")) && !sections.isEmpty()) {
            // An a=mid line that comes before any m= line is ignored.
            sections.last().mid = line.mid(6);
        } else if (line.startsWith(QLatin1String("a=ice-ufrag:"))) {
            (sections.isEmpty() ? sessionUfrag : sections.last().iceUfrag) = line.mid(12);
        }
    }
    return sections;
}

OfferedCodecs offeredCodecs(const QString &sdp)
{
    OfferedCodecs codecs;
    QHash<int, QString> fmtp;
    QList<QPair<int, QString>> rtpmaps;
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1String("a=rtpmap:"))) {
            const QString rest = line.mid(9);
            // "a=rtpmap:96 VP8/90000" yields payload 96 and name "VP8". Names are uppercased so
            // that "opus" matches "OPUS".
            rtpmaps.append({rest.section(QLatin1Char(' '), 0, 0).toInt(),
                            rest.section(QLatin1Char(' '), 1).section(QLatin1Char('/'), 0, 0).toUpper()});
        } else if (line.startsWith(QLatin1String("a=fmtp:"))) {
            const QString rest = line.mid(7);
            fmtp.insert(rest.section(QLatin1Char(' '), 0, 0).toInt(), rest.section(QLatin1Char(' '), 1));
        }
    }
    bool h264ModeOne = false;
    for (const auto &[payload, name] : rtpmaps) {
        if (name == QLatin1String("VP8") && codecs.vp8Payload < 0) {
            codecs.vp8Payload = payload;
        } else if (name == QLatin1String("VP9") && codecs.vp9Payload < 0) {
            codecs.vp9Payload = payload;
        } else if (name == QLatin1String("OPUS") && codecs.opusPayload < 0) {
            codecs.opusPayload = payload;
        } else if (name == QLatin1String("H264")) {
            const bool modeOne = fmtp.value(payload).contains(QLatin1String("packetization-mode=1"));
            // The first H264 payload is kept unless a later one has packetization-mode=1 in its
            // fmtp. For example, 102 without the mode followed by 104 with mode=1 gives 104.
            if (codecs.h264Payload < 0 || (modeOne && !h264ModeOne)) {
                codecs.h264Payload = payload;
                h264ModeOne = modeOne;
            }
        }
    }
    return codecs;
}

int unusedPayloadType(const QString &sdp)
{
    QSet<int> used;
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (const QString &raw : lines) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1String("m=")))
            continue;
        // Tokens from index 3 on are the format list after media, port and protocol.
        const QStringList parts = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 3; i < parts.size(); ++i)
            used.insert(parts.at(i).toInt());
    }
    // Searches the dynamic range 96 to 127 from the top down, so the highest free number wins. It
    // returns -1 when all 32 are listed.
    for (int payload = 127; payload >= 96; --payload) {
        if (!used.contains(payload))
            return payload;
    }
    return -1;
}

} // namespace korvane::demo
