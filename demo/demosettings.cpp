/*
 * Turns the start arguments into a DemoSettings. Each value comes from the command line, otherwise
 * from a KORVANE_DEMO_ environment variable, otherwise from the default already stored in
 * DemoSettings. Values are checked one after another, and the first bad one ends parsing with
 * nullopt and a message in *error. Help text also comes back through *error with nullopt. The
 * seeded accounts share one table, so the same two loops add and validate an -email and a
 * -password option for each.
 */
#include "demo/demosettings.h"

#include "demo/totp.h"

#include <QCommandLineParser>
#include <QUrl>

namespace korvane::demo {

namespace {
// Holds a pointer to a member, which lets one loop read and write any of the SeededLogin fields of
// a DemoSettings.
struct LoginOptions {
    QString name; // e.g. "admin" for --admin-email / --admin-password
    SeededLogin DemoSettings::*member;
};

const LoginOptions Logins[] = {
    {QStringLiteral("super"), &DemoSettings::superAdministrator},
    {QStringLiteral("admin"), &DemoSettings::administrator},
    {QStringLiteral("monitor"), &DemoSettings::monitor},
    {QStringLiteral("secure"), &DemoSettings::secured},
    {QStringLiteral("restricted"), &DemoSettings::restricted},
    {QStringLiteral("employee"), &DemoSettings::employee},
};

// Example: "simulate-interval-ms" becomes "KORVANE_DEMO_SIMULATE_INTERVAL_MS".
QString environmentName(const QString &option)
{
    return QStringLiteral("KORVANE_DEMO_") + option.toUpper().replace(QLatin1Char('-'), QLatin1Char('_'));
}

// Command line first, then the environment, then the default.
QString valueOf(const QCommandLineParser &parser, const QString &option, const QString &fallback)
{
    if (parser.isSet(option))
        return parser.value(option);
    // A variable that is set but empty counts as unset and yields the fallback.
    const QByteArray env = qgetenv(environmentName(option).toLatin1().constData());
    return env.isEmpty() ? fallback : QString::fromUtf8(env);
}

// The fallback is formatted as text and then parsed again, so it follows the same path as user
// input. Example: --workstations 250000 fails with the message "from 0 to 200000". Text that is
// not a number, or a negative value, also fails. *out is written even on failure.
bool readWholeNumber(const QCommandLineParser &parser, const QString &option, qint64 fallback, qint64 max,
                     qint64 *out, QString *error)
{
    bool ok = false;
    *out = valueOf(parser, option, QString::number(fallback)).toLongLong(&ok);
    if (!ok || *out < 0 || *out > max) {
        *error = QStringLiteral("--%1 must be a whole number from 0 to %2.").arg(option).arg(max);
        return false;
    }
    return true;
}

bool readEstateOptions(const QCommandLineParser &parser, DemoSettings *s, QString *error)
{
    qint64 value = 0;
    // The current field value is the fallback, so an unset option keeps the default from
    // DemoSettings.
    if (!readWholeNumber(parser, QStringLiteral("workstations"), s->workstationCount,
                         DemoSettings::MaxWorkstationCount, &value, error))
        return false;
    s->workstationCount = int(value);
    // The check runs in qint64, so the full quint32 range can be tested before narrowing.
    if (!readWholeNumber(parser, QStringLiteral("estate-seed"), s->estateSeed, 0xffffffffLL, &value, error))
        return false;
    s->estateSeed = quint32(value);
    // The upper bound is 3600 * 1000 ms, one hour. A value of 0 passes and switches the simulation
    // off.
    if (!readWholeNumber(parser, QStringLiteral("simulate-interval-ms"), s->simulateIntervalMs, 3600 * 1000,
                         &value, error))
        return false;
    s->simulateIntervalMs = int(value);
    // The value is lowercased first, so "ON" and "Off" are accepted. Anything else is rejected.
    const QString dns = valueOf(parser, QStringLiteral("dns-filtering"), QStringLiteral("on")).toLower();
    if (dns != QStringLiteral("on") && dns != QStringLiteral("off")) {
        *error = QStringLiteral("--dns-filtering must be on or off.");
        return false;
    }
    s->dnsFilteringEnabled = dns == QStringLiteral("on");
    return true;
}
} // namespace

std::optional<DemoSettings> DemoSettings::fromCommandLine(const QStringList &arguments, QString *error)
{
    DemoSettings s;
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Plays the organisation's server on loopback for the console."));
    parser.addHelpOption();
    // Only port and token-lifetime carry parser defaults. The other options fall back inside
    // valueOf.
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0 picks a free one)."),
         QStringLiteral("N"), QStringLiteral("0")},
        {QStringLiteral("jwt-key"),
         QStringLiteral("Access-token signing key in hex (default: random per start)."),
         QStringLiteral("HEX")},
        {QStringLiteral("token-lifetime"), QStringLiteral("Access-token lifetime in seconds."),
         QStringLiteral("SECONDS"), QString::number(s.tokenLifetimeSeconds)},
        {QStringLiteral("totp-secret"),
         QStringLiteral("Base32 authenticator secret of the secured administrator."),
         QStringLiteral("BASE32")},
        {QStringLiteral("recovery-code"), QStringLiteral("Recovery code of the secured administrator."),
         QStringLiteral("CODE")},
        {QStringLiteral("sso-return-url"), QStringLiteral("Where single sign-on returns to."),
         QStringLiteral("URL")},
        {QStringLiteral("workstations"),
         QStringLiteral(
             "Number of workstations in the estate (default: the %1 hand-made ones; more are generated).")
             .arg(DemoSettings::DefaultWorkstationCount),
         QStringLiteral("N")},
        {QStringLiteral("estate-seed"), QStringLiteral("Seed of the generated estate and of the simulation."),
         QStringLiteral("N")},
        {QStringLiteral("simulate-interval-ms"),
         QStringLiteral("Milliseconds between two steps of the simulated agents (0 switches them off)."),
         QStringLiteral("MS")},
        {QStringLiteral("dns-filtering"), QStringLiteral("Whether DNS filtering is enabled: on or off."),
         QStringLiteral("on|off")},
        {QStringLiteral("quiet"), QStringLiteral("Print only the listening line.")},
        {QStringLiteral("exit-with-parent"),
         QStringLiteral("End when standard input reaches its end (the program that started the server has ended).")},
    });
    // Each account gets two options, for example admin-email and admin-password.
    for (const LoginOptions &login : Logins) {
        parser.addOption({login.name + QStringLiteral("-email"),
                          QStringLiteral("Sign-in address of the seeded %1 account.").arg(login.name),
                          QStringLiteral("EMAIL")});
        parser.addOption({login.name + QStringLiteral("-password"),
                          QStringLiteral("Password of the seeded %1 account.").arg(login.name),
                          QStringLiteral("PASSWORD")});
    }
    // parse() reports unknown or malformed options through errorText instead of exiting the
    // process.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        *error = parser.helpText();
        return std::nullopt;
    }

    bool ok = false;
    // toUInt rejects negatives and non-numbers. A value such as 65536 parses but fails the range
    // check.
    const uint port = valueOf(parser, QStringLiteral("port"), QStringLiteral("0")).toUInt(&ok);
    if (!ok || port > 65535) {
        *error = QStringLiteral("--port must be a number from 0 to 65535.");
        return std::nullopt;
    }
    s.port = static_cast<quint16>(port);

    const QString keyHex = valueOf(parser, QStringLiteral("jwt-key"), QString());
    // An empty value leaves jwtKey empty.
    if (!keyHex.isEmpty()) {
        s.jwtKey = QByteArray::fromHex(keyHex.toLatin1());
        // fromHex skips characters it cannot read, so re-encoding and comparing with the
        // lowercased input rejects anything that is not pure hex. An odd digit count such as "abc"
        // re-encodes as "0abc" and is rejected too. Sixteen bytes means at least 32 digits.
        if (s.jwtKey.size() < 16 || s.jwtKey.toHex() != keyHex.toLower().toLatin1()) {
            *error = QStringLiteral("--jwt-key must be at least 16 bytes written as hexadecimal digits.");
            return std::nullopt;
        }
    }

    // toInt fails for values beyond int range, and the check below also refuses 0 and negatives.
    s.tokenLifetimeSeconds =
        valueOf(parser, QStringLiteral("token-lifetime"), QString::number(s.tokenLifetimeSeconds)).toInt(&ok);
    if (!ok || s.tokenLifetimeSeconds < 1) {
        *error = QStringLiteral("--token-lifetime must be a whole number of seconds, at least 1.");
        return std::nullopt;
    }

    for (const LoginOptions &login : Logins) {
        // This is a reference into s, so the assignments below change the settings being returned.
        SeededLogin &target = s.*(login.member);
        // Addresses are trimmed but passwords are not, so spaces in a password are kept. The only
        // address check is for an '@'.
        target.email = valueOf(parser, login.name + QStringLiteral("-email"), target.email).trimmed();
        target.password = valueOf(parser, login.name + QStringLiteral("-password"), target.password);
        if (!target.email.contains(QLatin1Char('@')) || target.password.isEmpty()) {
            *error = QStringLiteral("The %1 account needs an e-mail address and a password.").arg(login.name);
            return std::nullopt;
        }
    }

    s.totpSecret = valueOf(parser, QStringLiteral("totp-secret"), s.totpSecret);
    // Only a secret that totp::decodeBase32 accepts passes.
    if (!totp::decodeBase32(s.totpSecret)) {
        *error = QStringLiteral("--totp-secret must be base32 (A-Z, 2-7).");
        return std::nullopt;
    }
    s.recoveryCode = valueOf(parser, QStringLiteral("recovery-code"), s.recoveryCode).trimmed();
    if (s.recoveryCode.isEmpty()) {
        *error = QStringLiteral("--recovery-code must not be empty.");
        return std::nullopt;
    }
    s.ssoReturnUrl = valueOf(parser, QStringLiteral("sso-return-url"), s.ssoReturnUrl);
    // StrictMode makes QUrl reject input that tolerant parsing would quietly correct.
    if (!QUrl(s.ssoReturnUrl, QUrl::StrictMode).isValid()) {
        *error = QStringLiteral("--sso-return-url must be a valid address.");
        return std::nullopt;
    }
    // The estate options are checked last, so errors in the earlier options are reported first.
    if (!readEstateOptions(parser, &s, error))
        return std::nullopt;
    // These two flags come only from the command line. They are read with isSet and not through
    // valueOf, so no environment variable affects them.
    s.quiet = parser.isSet(QStringLiteral("quiet"));
    s.exitWithParent = parser.isSet(QStringLiteral("exit-with-parent"));
    return s;
}

} // namespace korvane::demo
