#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvane::demo {

// One seeded account's sign-in address and password.
struct SeededLogin {
    QString email;
    QString password;
};

// Everything the demo server can be told at start. The seeded credentials are demo credentials that
// are printed at start; they are settings so that nobody has to rebuild to change them.
struct DemoSettings {
    quint16 port = 0;
    QByteArray jwtKey;              // empty: a random key for this run
    int tokenLifetimeSeconds = 900; // access tokens
    int refreshLifetimeDays = 7;
    bool quiet = false;
    bool exitWithParent = false; ///< end when standard input reaches its end (the launcher is gone)
    SeededLogin superAdministrator{QStringLiteral("super@korvaneteam.example"),
                                   QStringLiteral("Super#Demo2026")};
    SeededLogin administrator{QStringLiteral("admin@korvaneteam.example"), QStringLiteral("Admin#Demo2026")};
    SeededLogin monitor{QStringLiteral("monitor@korvaneteam.example"), QStringLiteral("Monitor#Demo2026")};
    SeededLogin secured{QStringLiteral("secure@korvaneteam.example"), QStringLiteral("Secure#Demo2026")};
    // An Administrator whose Live Monitoring tab is switched off, to show how section access narrows.
    SeededLogin restricted{QStringLiteral("restricted@korvaneteam.example"),
                           QStringLiteral("Restricted#Demo2026")};
    QString totpSecret = QStringLiteral("GQIH7V4HHN76U2VXSSW4QBBSGAJR2TX3"); // base32, for the secured admin
    QString recoveryCode = QStringLiteral("7Q4M-KX2P-9DWN");
    SeededLogin employee{QStringLiteral("employee@korvaneteam.example"), QStringLiteral("Employee#Demo2026")};
    // Where the identity-provider page sends the window back to.
    QString ssoReturnUrl = QStringLiteral("korvaneteam://app/");
    // The estate: the hand-made dozen by default; more are generated from the seed.
    int workstationCount = DefaultWorkstationCount;
    quint32 estateSeed = 1;
    // How often a simulated agent does something; 0 switches the simulation off.
    int simulateIntervalMs = 4000;
    bool dnsFilteringEnabled = true;

    static constexpr int DefaultWorkstationCount = 13;
    static constexpr int MaxWorkstationCount = 200000;

    // Reads the command line, with environment variables (KORVANE_DEMO_<OPTION>) as the fallback.
    static std::optional<DemoSettings> fromCommandLine(const QStringList &arguments, QString *error);
};

} // namespace korvane::demo
