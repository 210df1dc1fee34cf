#include "console/media-rtc/icecandidate.h"

#include <QStringView>

namespace korvane::rtc {

QList<MediaSection> mediaSections(const QString &sdp)
{
    QList<MediaSection> sections;
    QString sessionUfrag;
    const QStringList lines = sdp.split(QLatin1Char('\n'));
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith(QLatin1String("m="))) {
            MediaSection section;
            section.kind = line.mid(2).section(QLatin1Char(' '), 0, 0);
            section.iceUfrag = sessionUfrag;
            sections.append(section);
        } else if (line.startsWith(QLatin1String("a=mid:"))) {
            if (!sections.isEmpty())
                sections.last().mid = line.mid(6);
        } else if (line.startsWith(QLatin1String("a=ice-ufrag:"))) {
            const QString ufrag = line.mid(12);
            if (sections.isEmpty())
                sessionUfrag = ufrag;
            else
                sections.last().iceUfrag = ufrag;
        }
    }
    return sections;
}

QJsonObject candidateInit(int mlineIndex, const QString &candidate, const QString &sdp)
{
    QJsonObject init{{QStringLiteral("candidate"), normalisedCandidate(candidate)},
                     {QStringLiteral("sdpMLineIndex"), mlineIndex}};
    const QList<MediaSection> sections = mediaSections(sdp);
    if (mlineIndex >= 0 && mlineIndex < sections.size()) {
        const MediaSection &section = sections.at(mlineIndex);
        if (!section.mid.isEmpty())
            init.insert(QStringLiteral("sdpMid"), section.mid);
        if (!section.iceUfrag.isEmpty())
            init.insert(QStringLiteral("usernameFragment"), section.iceUfrag);
    }
    return init;
}

int candidateMLineIndex(const QJsonObject &init, const QString &sdp)
{
    const QList<MediaSection> sections = mediaSections(sdp);
    const QJsonValue index = init.value(QStringLiteral("sdpMLineIndex"));
    if (index.isDouble()) {
        const int mline = index.toInt(-1);
        return mline >= 0 && mline < sections.size() ? mline : -1;
    }
    const QJsonValue mid = init.value(QStringLiteral("sdpMid"));
    if (mid.isString()) {
        for (int i = 0; i < sections.size(); ++i) {
            if (sections.at(i).mid == mid.toString())
                return i;
        }
    }
    return -1;
}

QString normalisedCandidate(const QString &candidate)
{
    const QString trimmed = candidate.trimmed();
    return trimmed.startsWith(QLatin1String("a=")) ? trimmed.mid(2) : trimmed;
}

} // namespace korvane::rtc
