#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

namespace korvane {

/// The server the console talks to: one base URL. It comes from the build-time default, overridden
/// by the `KORVANETEAM_SERVER` environment variable, overridden by `--server URL` on the command line,
/// overridden by an explicit URL (the demo server the console starts itself).
class ServerSettings {
public:
    static inline const char *EnvironmentVariable = "KORVANETEAM_SERVER";
    static inline const QString ServerOption = QStringLiteral("--server");

    struct Parsed;

    /// Picks the URL from the sources in order of precedence and checks it.
    static Parsed fromSources(const QString &buildDefault, const QString &environment,
                              const QStringList &arguments, const std::optional<QUrl> &overrideUrl = {});
    /// The same with the build default, this process's environment and `arguments`.
    static Parsed fromEnvironment(const QStringList &arguments, const std::optional<QUrl> &overrideUrl = {});
    /// Checks one URL: https, or http on a loopback host; no path beyond "/", no query or fragment.
    static Parsed fromUrl(const QUrl &url);

    static QString buildDefault();

    QUrl baseUrl() const { return m_base; }
    /// The base URL followed by `path` (which starts with "/"), keeping `path`'s query.
    QUrl resolve(const QString &path) const;
    /// The monitor hub address.
    QUrl hubUrl() const { return resolve(QStringLiteral("/hubs/monitor")); }
    /// Where QML may load from: the server's scheme, host and port.
    QString origin() const;
    bool isLoopback() const;

private:
    explicit ServerSettings(QUrl base) : m_base(std::move(base)) {}
    QUrl m_base;
};

struct ServerSettings::Parsed {
    std::optional<ServerSettings> settings;
    /// Why the URL was refused, for the person who configured it.
    QString error;
    bool ok() const { return settings.has_value(); }
};

} // namespace korvane
