/*
 * Seeds and serves the demo's in-memory organisation: five administrators built from the settings'
 * logins, one employee and one SSO connection, with lookups by e-mail or id and JSON forms of the
 * records. Both the constructor and addAdministrator take a role's starting tab levels and
 * capabilities from the same two helpers, so seeded and added accounts of one role begin alike.
 * The helpers' level lists are positional and follow the order of tabNames(). Recovery codes are
 * kept only as SHA-256 digests of a normalised form, and empty text or invalid times are sent as
 * JSON null.
 */
#include "demo/organisation.h"

#include "demo/totp.h"

#include <QCryptographicHash>

namespace korvane::demo {

namespace {
// Organisation id of every seeded administrator except the Super Administrator, and of the seeded
// SSO connection.
const QString Headquarters = QStringLiteral("org-headquarters");

// Sends an empty text as JSON null; toJson uses it for optional text fields.
QJsonValue nullable(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

// The three strings a TabAccess level holds; levelOf returns them as well.
const QString None = QStringLiteral("None");
const QString ReadOnly = QStringLiteral("ReadOnly");
const QString ReadWrite = QStringLiteral("ReadWrite");

// What each role is given at the start; a Super Administrator needs nothing stored.
QList<TabAccess> defaultTabAccess(const QString &role)
{
    // Positional: entry i is the level of tabNames()[i], so for an Administrator index 5
    // (Administrators) and index 7 (Settings) are None, and Security is ReadOnly. Any other role
    // text, SuperAdministrator included, gets ReadWrite on every tab.
    QStringList levels; // in the order of tabNames()
    if (role == QStringLiteral("Administrator"))
        levels = {ReadWrite, ReadWrite, ReadWrite, ReadOnly,  ReadOnly,
                  None,      ReadOnly,  None,      ReadWrite, ReadWrite};
    else if (role == QStringLiteral("ReadOnlyMonitor"))
        levels = {ReadOnly, ReadOnly, ReadOnly, ReadOnly, ReadOnly, None, ReadOnly, None, None, ReadOnly};
    else
        levels = QStringList(tabNames().size(), ReadWrite);
    QList<TabAccess> access;
    // levels must hold at least as many entries as tabNames(), or the indexing runs past its end.
    for (qsizetype i = 0; i < tabNames().size(); ++i)
        access.append({tabNames()[i], levels[i]});
    return access;
}

// A Super Administrator gets every capability; a ReadOnlyMonitor only the two viewing ones; any
// other role the viewing ones plus five management ones, which leaves DeleteMessages to Super
// Administrators by default.
QStringList defaultCapabilities(const QString &role)
{
    if (role == QStringLiteral("SuperAdministrator"))
        return capabilityNames();
    const QStringList viewer = {QStringLiteral("KorvaneDnsView"), QStringLiteral("KorvaneDnsViewLogs")};
    if (role == QStringLiteral("ReadOnlyMonitor"))
        return viewer;
    return viewer +
           QStringList{QStringLiteral("KorvaneDnsManagePolicy"), QStringLiteral("KorvaneDnsManageDenylist"),
                       QStringLiteral("KorvaneDnsManageAllowlist"), QStringLiteral("KorvaneDnsManageGitHub"),
                       QStringLiteral("ManageGitHubGuard")};
}

// Builds one seeded account; only a Super Administrator may export logs, and the password is
// stored only as its salted hash.
Administrator makeAdministrator(const QString &id, const QString &name, const QString &role,
                                const SeededLogin &login, const QString &organizationId)
{
    Administrator a;
    a.id = id;
    a.displayName = name;
    a.email = login.email;
    a.role = role;
    a.organizationId = organizationId;
    a.createdUtc = QDateTime(QDate(2025, 9, 1), QTime(8, 0), Qt::UTC);
    a.canExportLogs = role == QStringLiteral("SuperAdministrator");
    a.password = PasswordHash::make(login.password);
    a.tabAccess = defaultTabAccess(role);
    a.capabilities = defaultCapabilities(role);
    return a;
}
} // namespace

// Reordering this list shifts which level each role's default list gives to each tab.
const QStringList &tabNames()
{
    static const QStringList names = {
        QStringLiteral("LiveMonitoring"), QStringLiteral("VirtualMachines"),
        QStringLiteral("Employees"),      QStringLiteral("Analytics"),
        QStringLiteral("Logs"),           QStringLiteral("Administrators"),
        QStringLiteral("Security"),       QStringLiteral("Settings"),
        QStringLiteral("Policies"),       QStringLiteral("Recordings"),
    };
    return names;
}

const QStringList &capabilityNames()
{
    static const QStringList names = {
        QStringLiteral("ManageDataRetention"),       QStringLiteral("DeleteRecordings"),
        QStringLiteral("DeleteScreenshots"),         QStringLiteral("DeleteMessages"),
        QStringLiteral("ManageGitHubGuard"),         QStringLiteral("KorvaneDnsView"),
        QStringLiteral("KorvaneDnsManagePolicy"),    QStringLiteral("KorvaneDnsManageDenylist"),
        QStringLiteral("KorvaneDnsManageAllowlist"), QStringLiteral("KorvaneDnsManageGitHub"),
        QStringLiteral("KorvaneDnsManageGoogle"),    QStringLiteral("KorvaneDnsManageDlp"),
        QStringLiteral("KorvaneDnsViewLogs"),        QStringLiteral("KorvaneDnsManageSettings"),
        QStringLiteral("KorvaneDnsOverride"),        QStringLiteral("KorvaneDnsViewAnalytics"),
    };
    return names;
}

// Returns the level of the first entry naming the tab; a Super Administrator skips the lookup.
QString Administrator::levelOf(const QString &tab) const
{
    if (isSuperAdministrator())
        return ReadWrite;
    for (const TabAccess &entry : tabAccess) {
        if (entry.tab == tab)
            return entry.level;
    }
    return None; // a tab that is not listed is not granted
}

QJsonValue textOrNull(const QString &text)
{
    return text.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
}

QJsonValue timeOrNull(const QDateTime &time)
{
    return time.isValid() ? QJsonValue(isoUtc(time)) : QJsonValue(QJsonValue::Null);
}

// Converts to UTC before formatting, so a local time is sent with its UTC clock reading and
// milliseconds.
QString isoUtc(const QDateTime &time)
{
    return time.toUTC().toString(Qt::ISODateWithMs);
}

// Reports log export as allowed for a Super Administrator even when the stored flag is false; an
// invalid last login and the avatar go out as null. The password hash, second factor and tab
// access are not part of the object.
QJsonObject Administrator::toJson() const
{
    return {
        {QStringLiteral("id"), id},
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("email"), email},
        {QStringLiteral("role"), role},
        {QStringLiteral("status"), status},
        {QStringLiteral("organizationId"), nullable(organizationId)},
        {QStringLiteral("lastLoginUtc"),
         lastLoginUtc.isValid() ? QJsonValue(isoUtc(lastLoginUtc)) : QJsonValue()},
        {QStringLiteral("createdUtc"), isoUtc(createdUtc)},
        {QStringLiteral("avatarUrl"), QJsonValue()},
        {QStringLiteral("canExportLogs"), canExportLogs || role == QStringLiteral("SuperAdministrator")},
    };
}

// The stored consent times are not sent; each consent field goes out as null, and the object
// carries no id.
QJsonObject Employee::toJson() const
{
    return {
        {QStringLiteral("displayName"), displayName},
        {QStringLiteral("jobTitle"), nullable(jobTitle)},
        {QStringLiteral("email"), email},
        {QStringLiteral("phone"), nullable(phone)},
        {QStringLiteral("avatarUrl"), QJsonValue()},
        {QStringLiteral("status"), status},
        {QStringLiteral("mustChangePassword"), mustChangePassword},
        {QStringLiteral("audioConsentGrantedUtc"), QJsonValue()},
        {QStringLiteral("remoteControlConsentGrantedUtc"), QJsonValue()},
        {QStringLiteral("microphoneConsentGrantedUtc"), QJsonValue()},
    };
}

Organisation::Organisation(const DemoSettings &settings)
{
    m_administrators = {
        makeAdministrator(QStringLiteral("adm-super"), QStringLiteral("Dana Whitfield"),
                          QStringLiteral("SuperAdministrator"), settings.superAdministrator, QString()),
        makeAdministrator(QStringLiteral("adm-admin"), QStringLiteral("Marcus Ellery"),
                          QStringLiteral("Administrator"), settings.administrator, Headquarters),
        makeAdministrator(QStringLiteral("adm-monitor"), QStringLiteral("Priya Nandakumar"),
                          QStringLiteral("ReadOnlyMonitor"), settings.monitor, Headquarters),
        makeAdministrator(QStringLiteral("adm-secure"), QStringLiteral("Tomas Kovac"),
                          QStringLiteral("Administrator"), settings.secured, Headquarters),
    };
    // Built apart from the list so its first tab can be changed before it is appended as the fifth
    // account.
    Administrator restricted =
        makeAdministrator(QStringLiteral("adm-restricted"), QStringLiteral("Noor Haddad"),
                          QStringLiteral("Administrator"), settings.restricted, Headquarters);
    // first() is LiveMonitoring because defaultTabAccess follows the order of tabNames().
    restricted.tabAccess.first().level = None; // LiveMonitoring
    m_administrators.append(restricted);
    // Taken after the append, so the reference is not left pointing into storage that the append
    // could have moved.
    Administrator &secured = m_administrators[3];
    // A secret that does not decode as Base32 leaves the account without a second factor.
    secured.totpSecret = totp::decodeBase32(settings.totpSecret).value_or(QByteArray());
    secured.recoveryCodeDigests.append(recoveryDigest(settings.recoveryCode));

    Employee e;
    e.id = QStringLiteral("emp-1");
    e.displayName = QStringLiteral("Lena Hartmann");
    e.jobTitle = QStringLiteral("Support Specialist");
    e.email = settings.employee.email;
    e.password = PasswordHash::make(settings.employee.password);
    m_employees.append(e);

    m_ssoConnections.append(
        {QStringLiteral("demo-idp"), Headquarters, QStringLiteral("Korvane Demo Identity"), true});
}

// Trims only the given e-mail, not the stored one, and returns the first case-insensitive match or
// null.
Administrator *Organisation::administratorByEmail(const QString &email)
{
    for (Administrator &a : m_administrators) {
        if (a.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &a;
    }
    return nullptr;
}

Administrator *Organisation::administratorById(const QString &id)
{
    for (Administrator &a : m_administrators) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

Employee *Organisation::employeeByEmail(const QString &email)
{
    for (Employee &e : m_employees) {
        if (e.email.compare(email.trimmed(), Qt::CaseInsensitive) == 0)
            return &e;
    }
    return nullptr;
}

// Ids come from a counter starting at 100, so the first added account is adm-100, the next
// adm-101. A Super Administrator gets no organisation whatever is passed.
Administrator &Organisation::addAdministrator(const QString &displayName, const QString &email,
                                              const QString &role, const QString &password,
                                              const QString &organizationId)
{
    Administrator a;
    a.id = QStringLiteral("adm-%1").arg(QString::number(m_nextAdministrator++));
    a.displayName = displayName;
    a.email = email;
    a.role = role;
    a.organizationId = role == QStringLiteral("SuperAdministrator") ? QString() : organizationId;
    a.createdUtc = QDateTime::currentDateTimeUtc();
    a.canExportLogs = role == QStringLiteral("SuperAdministrator");
    a.password = PasswordHash::make(password);
    a.tabAccess = defaultTabAccess(role);
    a.capabilities = defaultCapabilities(role);
    m_administrators.append(a);
    // The reference stays usable only until the list next changes size.
    return m_administrators.last();
}

const SsoConnection *Organisation::ssoConnection(const QString &id) const
{
    for (const SsoConnection &c : m_ssoConnections) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

// Example: "ab12-cd 34" becomes "AB12CD34" before hashing, so both spellings give the same digest.
QByteArray Organisation::recoveryDigest(const QString &code)
{
    // Recovery codes are compared without case, spaces or dashes, the way people type them.
    QString normal = code.toUpper();
    normal.remove(QLatin1Char('-')).remove(QLatin1Char(' '));
    return QCryptographicHash::hash(normal.toUtf8(), QCryptographicHash::Sha256);
}

} // namespace korvane::demo
