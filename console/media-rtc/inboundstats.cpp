#include "console/media-rtc/inboundstats.h"

#include <QSet>

namespace korvane::rtc {

namespace {

QStringList sdpLines(const QString &sdp)
{
    QStringList lines = sdp.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = line.trimmed();
    return lines;
}

const NegotiatedPayload *payloadOf(const QList<NegotiatedPayload> &payloads, int payloadType, const QString &mid)
{
    for (const NegotiatedPayload &payload : payloads) {
        if (payload.payloadType == payloadType && (mid.isEmpty() || payload.mid == mid))
            return &payload;
    }
    return nullptr;
}

bool isRepair(const NegotiatedPayload &payload)
{
    static const QSet<QString> repair{QStringLiteral("rtx"), QStringLiteral("red"), QStringLiteral("ulpfec"),
                                      QStringLiteral("flexfec-03")};
    return repair.contains(payload.encodingName.toLower());
}

// The section's first media codec: what its packets carry when nothing more is known.
const NegotiatedPayload *firstCodecOf(const QList<NegotiatedPayload> &payloads, const QString &mid)
{
    static const QSet<QString> auxiliary{QStringLiteral("cn"), QStringLiteral("telephone-event")};
    for (const NegotiatedPayload &payload : payloads) {
        if (payload.mid == mid && !isRepair(payload) && !auxiliary.contains(payload.encodingName.toLower()))
            return &payload;
    }
    return nullptr;
}

} // namespace

QList<NegotiatedPayload> negotiatedPayloads(const QString &sdp)
{
    QList<NegotiatedPayload> payloads;
    QString kind;
    QString mid;
    qsizetype sectionStart = 0;
    for (const QString &line : sdpLines(sdp)) {
        if (line.startsWith(QLatin1String("m="))) {
            kind = line.mid(2).section(QLatin1Char(' '), 0, 0);
            mid.clear();
            sectionStart = payloads.size();
        } else if (line.startsWith(QLatin1String("a=mid:"))) {
            mid = line.mid(6);
            // The mid may come after the section's rtpmap lines.
            for (qsizetype i = sectionStart; i < payloads.size(); ++i)
                payloads[i].mid = mid;
        } else if (line.startsWith(QLatin1String("a=rtpmap:")) &&
                   (kind == QLatin1String("audio") || kind == QLatin1String("video"))) {
            // a=rtpmap:<pt> <encoding>/<clock rate>[/<channels>]
            const QString value = line.mid(9);
            bool ok = false;
            const int payloadType = value.section(QLatin1Char(' '), 0, 0).toInt(&ok);
            if (!ok)
                continue;
            const QStringList encoding = value.section(QLatin1Char(' '), 1).split(QLatin1Char('/'));
            NegotiatedPayload payload;
            payload.payloadType = payloadType;
            payload.kind = kind;
            payload.mid = mid;
            payload.encodingName = encoding.value(0);
            payload.clockRate = encoding.value(1).toInt();
            payload.channels = encoding.value(2).toInt();
            payloads.append(payload);
        }
    }
    return payloads;
}

QHash<quint32, QString> announcedSsrcs(const QString &sdp)
{
    QHash<quint32, QString> mids;
    QList<quint32> section;
    QString mid;
    const auto flush = [&] {
        for (quint32 ssrc : std::as_const(section))
            mids.insert(ssrc, mid);
        section.clear();
        mid.clear();
    };
    for (const QString &line : sdpLines(sdp)) {
        if (line.startsWith(QLatin1String("m="))) {
            flush();
        } else if (line.startsWith(QLatin1String("a=mid:"))) {
            mid = line.mid(6);
        } else if (line.startsWith(QLatin1String("a=ssrc:"))) {
            bool ok = false;
            const quint32 ssrc = line.mid(7).section(QLatin1Char(' '), 0, 0).toUInt(&ok);
            if (ok && !section.contains(ssrc))
                section.append(ssrc);
        }
    }
    flush();
    return mids;
}

QSet<quint32> repairSsrcs(const QString &sdp)
{
    QSet<quint32> repair;
    for (const QString &line : sdpLines(sdp)) {
        if (!line.startsWith(QLatin1String("a=ssrc-group:FID ")))
            continue;
        const QStringList ssrcs = line.mid(17).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (qsizetype i = 1; i < ssrcs.size(); ++i)
            repair.insert(ssrcs.at(i).toUInt());
    }
    return repair;
}

void labelInboundStreams(QList<QVariantMap> &entries, const ReceivedStreams &streams)
{
    QList<QVariantMap> codecs;
    QSet<QString> codecIds;
    entries.removeIf([&streams](const QVariantMap &entry) {
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("inbound-rtp"))
            return false;
        bool ok = false;
        const quint32 ssrc = entry.value(QStringLiteral("ssrc")).toUInt(&ok);
        if (!ok)
            return false;
        if (streams.repairSsrcs.contains(ssrc))
            return true;
        if (!streams.payloadTypeOfSsrc.contains(ssrc))
            return false;
        const NegotiatedPayload *payload =
            payloadOf(streams.payloads, streams.payloadTypeOfSsrc.value(ssrc), streams.midOfSsrc.value(ssrc));
        return payload && isRepair(*payload);
    });
    for (QVariantMap &entry : entries) {
        if (entry.value(QStringLiteral("type")).toString() != QLatin1String("inbound-rtp"))
            continue;
        bool ok = false;
        const quint32 ssrc = entry.value(QStringLiteral("ssrc")).toUInt(&ok);
        const QString announcedMid = ok ? streams.midOfSsrc.value(ssrc) : QString();
        const NegotiatedPayload *payload = nullptr;
        if (ok && streams.payloadTypeOfSsrc.contains(ssrc))
            payload = payloadOf(streams.payloads, streams.payloadTypeOfSsrc.value(ssrc), announcedMid);
        if (!payload && !announcedMid.isEmpty())
            payload = firstCodecOf(streams.payloads, announcedMid);
        entry.remove(QStringLiteral("kind"));
        entry.remove(QStringLiteral("mediaType"));
        entry.remove(QStringLiteral("codecId"));
        if (!payload)
            continue;
        entry.insert(QStringLiteral("kind"), payload->kind);
        if (!payload->mid.isEmpty())
            entry.insert(QStringLiteral("mid"), payload->mid);
        const QString codecId = QStringLiteral("codec-%1-%2").arg(payload->mid).arg(payload->payloadType);
        entry.insert(QStringLiteral("codecId"), codecId);
        if (codecIds.contains(codecId))
            continue;
        codecIds.insert(codecId);
        QVariantMap codec{{QStringLiteral("type"), QStringLiteral("codec")},
                          {QStringLiteral("id"), codecId},
                          {QStringLiteral("payloadType"), payload->payloadType},
                          {QStringLiteral("mimeType"), QStringLiteral("%1/%2").arg(payload->kind, payload->encodingName)}};
        if (payload->clockRate > 0)
            codec.insert(QStringLiteral("clockRate"), payload->clockRate);
        if (payload->channels > 0)
            codec.insert(QStringLiteral("channels"), payload->channels);
        if (entry.contains(QStringLiteral("timestamp")))
            codec.insert(QStringLiteral("timestamp"), entry.value(QStringLiteral("timestamp")));
        codecs.append(codec);
    }
    entries.append(codecs);
}

} // namespace korvane::rtc
