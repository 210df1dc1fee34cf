#include "console/media-rtc/iceservers.h"

#include <QRegularExpression>
#include <QUrl>

namespace korvane::rtc {

namespace {

struct ParsedUrl
{
    QString scheme;
    QString host; // IPv6 addresses keep their brackets
    int port = 0;
    QString transport; // "udp", "tcp" or empty
};

// The URL forms of the standard's RTCIceServer: "scheme:host[:port][?transport=udp|tcp]".
std::optional<ParsedUrl> parseIceUrl(const QString &url)
{
    ParsedUrl parsed;
    const int colon = url.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    parsed.scheme = url.left(colon).toLower();
    QString rest = url.mid(colon + 1);
    // "stun://host" is not the standard's form, but it is unambiguous.
    if (rest.startsWith(QLatin1String("//")))
        rest = rest.mid(2);
    const int query = rest.indexOf(QLatin1Char('?'));
    if (query >= 0) {
        const QStringList parameters = rest.mid(query + 1).split(QLatin1Char('&'), Qt::SkipEmptyParts);
        rest = rest.left(query);
        for (const QString &parameter : parameters) {
            if (parameter.section(QLatin1Char('='), 0, 0).toLower() != QLatin1String("transport"))
                continue;
            const QString transport = parameter.section(QLatin1Char('='), 1).toLower();
            if (transport != QLatin1String("udp") && transport != QLatin1String("tcp"))
                return std::nullopt;
            parsed.transport = transport;
        }
    }
    static const QRegularExpression hostPort(
        QStringLiteral(R"(^(\[[0-9A-Fa-f:.]+\]|[A-Za-z0-9.\-]+)(?::(\d{1,5}))?$)"));
    const QRegularExpressionMatch match = hostPort.match(rest);
    if (!match.hasMatch())
        return std::nullopt;
    parsed.host = match.captured(1);
    const bool secure = parsed.scheme.endsWith(QLatin1Char('s'));
    parsed.port = match.captured(2).isEmpty() ? (secure ? 5349 : 3478) : match.captured(2).toInt();
    if (parsed.port < 1 || parsed.port > 65535)
        return std::nullopt;
    return parsed;
}

QString encoded(const QString &text)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(text));
}

} // namespace

IceTransportSettings iceTransportSettings(const QList<IceServer> &servers)
{
    IceTransportSettings settings;
    for (const IceServer &server : servers) {
        const QStringList urls = server.urls.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        for (const QString &url : urls) {
            const std::optional<ParsedUrl> parsed = parseIceUrl(url);
            if (!parsed) {
                settings.unused << url;
                continue;
            }
            const QString hostPort = QStringLiteral("%1:%2").arg(parsed->host).arg(parsed->port);
            if (parsed->scheme == QLatin1String("stun")) {
                // The ICE agent takes one STUN server; every TURN server also reports the mapped
                // address, so later STUN URLs add nothing a relay does not.
                if (settings.stunServer.isEmpty() && parsed->transport != QLatin1String("tcp"))
                    settings.stunServer = QStringLiteral("stun://") + hostPort;
                else
                    settings.unused << url;
            } else if (parsed->scheme == QLatin1String("turn") || parsed->scheme == QLatin1String("turns")) {
                QString turn = parsed->scheme + QStringLiteral("://");
                if (!server.username.isEmpty() && !server.credential.isEmpty())
                    turn += encoded(server.username) + QLatin1Char(':') + encoded(server.credential) + QLatin1Char('@');
                turn += hostPort;
                if (!parsed->transport.isEmpty())
                    turn += QStringLiteral("?transport=") + parsed->transport;
                if (!settings.turnServers.contains(turn))
                    settings.turnServers << turn;
            } else {
                settings.unused << url; // "stuns:" and unknown schemes
            }
        }
    }
    return settings;
}

} // namespace korvane::rtc
