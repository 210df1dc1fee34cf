/*
 * Decides which server the console talks to and reduces it to a bare origin. fromSources picks the
 * highest-precedence source among an explicit URL, the --server option, the environment variable
 * and the build default. It passes that to fromUrl, which refuses anything but https, or http on a
 * loopback host, and anything with user info, a query, a fragment or a path beyond "/". resolve
 * then joins request paths to the resulting base, and origin reports it.
 */
#include "console/net/serversettings.h"

#include <QHostAddress>
#include <QProcessEnvironment>

#include <algorithm>

#ifndef KORVANE_DEFAULT_SERVER
#error "KORVANE_DEFAULT_SERVER must be defined by the build"
#endif

namespace korvane {

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // A host that does not parse as an address gives a null address, which equals neither loopback
    // address.
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) ||
           address == QHostAddress(QHostAddress::LocalHostIPv6);
}

std::optional<QString> optionValue(const QStringList &arguments)
{
    std::optional<QString> value;
    const QString prefix = ServerSettings::ServerOption + QLatin1Char('=');
    // Both "--server URL" and "--server=URL" are read, and the last one given wins; a final
    // "--server" with nothing after it sets nothing.
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == ServerSettings::ServerOption && i + 1 < arguments.size())
            value = arguments.at(++i);
        else if (argument.startsWith(prefix))
            value = argument.mid(prefix.size());
    }
    return value;
}

ServerSettings::Parsed refused(QString why)
{
    return {std::nullopt, std::move(why)};
}

} // namespace

QString ServerSettings::buildDefault()
{
    return QStringLiteral(KORVANE_DEFAULT_SERVER);
}

ServerSettings::Parsed ServerSettings::fromSources(const QString &buildDefault, const QString &environment,
                                                   const QStringList &arguments,
                                                   const std::optional<QUrl> &overrideUrl)
{
    if (overrideUrl)
        return fromUrl(*overrideUrl);
    QString text = buildDefault;
    // A blank or whitespace-only variable leaves the build default in place.
    if (!environment.trimmed().isEmpty())
        text = environment.trimmed();
    // The option's presence is checked separately from its value, so "--server" with no value, or
    // "--server=" with an empty one, is refused instead of silently falling back to the
    // environment or the default.
    const bool hasOption = arguments.contains(ServerOption) ||
                           std::any_of(arguments.begin(), arguments.end(), [](const QString &a) {
                               return a.startsWith(ServerOption + QLatin1Char('='));
                           });
    if (hasOption) {
        const auto option = optionValue(arguments);
        if (!option || option->trimmed().isEmpty())
            return refused(QStringLiteral(
                "--server needs a server address, for example --server https://server.example"));
        text = option->trimmed();
    }
    // StrictMode makes a malformed address fail isValid() in fromUrl instead of being quietly
    // corrected.
    return fromUrl(QUrl(text, QUrl::StrictMode));
}

ServerSettings::Parsed ServerSettings::fromEnvironment(const QStringList &arguments,
                                                       const std::optional<QUrl> &overrideUrl)
{
    const QString environment =
        QProcessEnvironment::systemEnvironment().value(QLatin1String(EnvironmentVariable));
    return fromSources(buildDefault(), environment, arguments, overrideUrl);
}

ServerSettings::Parsed ServerSettings::fromUrl(const QUrl &url)
{
    const QString shown = url.toDisplayString(QUrl::RemoveUserInfo);
    // The host check also refuses a bare name such as "server.example", which parses as a relative
    // path with no host.
    if (!url.isValid() || url.isRelative() || url.host().isEmpty())
        return refused(QStringLiteral("\"%1\" is not a server address; use https://host[:port]").arg(shown));
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        if (!isLoopbackHost(url.host()))
            return refused(
                QStringLiteral("Refusing the unencrypted server address \"%1\": the server must use "
                               "https:// (plain http:// is only allowed for 127.0.0.1, ::1 or localhost).")
                    .arg(shown));
    } else if (scheme != QLatin1String("https")) {
        return refused(QStringLiteral("\"%1\" is not a server address; use https://host[:port]").arg(shown));
    }
    if (!url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment() ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")))
        return refused(
            QStringLiteral("The server address \"%1\" must be an origin only, like https://host[:port]")
                .arg(shown));

    // The base is rebuilt from scheme, host and port only, so a trailing "/" is dropped and the
    // scheme is stored in lower case; an absent port stays absent as -1.
    QUrl base;
    base.setScheme(scheme);
    base.setHost(url.host());
    base.setPort(url.port());
    return {ServerSettings(base), {}};
}

QUrl ServerSettings::resolve(const QString &path) const
{
    QUrl url = m_base;
    // For example, "/api/x?page=2" sets the path "/api/x" and the query "page=2", while a path
    // with no "?" leaves the query empty.
    const qsizetype queryAt = path.indexOf(QLatin1Char('?'));
    url.setPath(queryAt < 0 ? path : path.left(queryAt), QUrl::TolerantMode);
    if (queryAt >= 0)
        url.setQuery(path.mid(queryAt + 1), QUrl::TolerantMode);
    return url;
}

QString ServerSettings::origin() const
{
    return m_base.toString(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                           QUrl::StripTrailingSlash);
}

bool ServerSettings::isLoopback() const
{
    return isLoopbackHost(m_base.host());
}

} // namespace korvane
