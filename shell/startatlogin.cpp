/*
 * Registers the running program to start at user login. On Windows it writes a value under the
 * current user's Run registry key; elsewhere it writes an XDG autostart desktop entry. Both report
 * through Result: ok says whether the operation worked, and enabled gives the state after it. So a
 * failed enable reports enabled false, and a failed disable reports enabled true.
 * createStartAtLogin picks the implementation at compile time and hands it this executable's path.
 */
#include "shell/startatlogin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

namespace korvane::shell {

namespace {
// Quoting of one Exec argument: inside double quotes, `"`, `` ` ``, `$` and `\` take a backslash.
QString quoteExecArgument(const QString &argument)
{
    // Example: the argument a"b$ becomes "a\"b\$". Characters other than the four special ones
    // pass through unchanged.
    QString quoted;
    quoted.reserve(argument.size() + 2);
    quoted += QLatin1Char('"');
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted;
}

// A desktop entry value escapes backslashes once more on top of the Exec quoting.
QString escapeEntryValue(QString value)
{
    // This runs after the Exec quoting, so each backslash that quoting added is doubled. For
    // example, "a\"b" is written to the file as "a\\"b".
    return value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
}
} // namespace

XdgAutostart::XdgAutostart(QString autostartFolder, QString applicationId, QString displayName, QString program,
                           QStringList arguments)
    : m_folder(std::move(autostartFolder)), m_applicationId(std::move(applicationId)),
      m_displayName(std::move(displayName)), m_program(std::move(program)), m_arguments(std::move(arguments))
{
}

QString XdgAutostart::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString XdgAutostart::entryPath() const
{
    return m_folder + QLatin1Char('/') + m_applicationId + QStringLiteral(".desktop");
}

QString XdgAutostart::execLine() const
{
    // The program is always quoted. An argument stays bare only when it starts with "--" and has
    // no space. Example: program /opt/k app with {--minimized, x} gives "/opt/k app" --minimized
    // "x".
    QStringList parts{quoteExecArgument(m_program)};
    for (const QString &argument : m_arguments)
        parts << (argument.startsWith(QLatin1String("--")) && !argument.contains(QLatin1Char(' '))
                      ? argument
                      : quoteExecArgument(argument));
    return escapeEntryValue(parts.join(QLatin1Char(' ')));
}

StartAtLogin::Result XdgAutostart::query() const
{
    QFile entry(entryPath());
    // A missing entry is a successful query that reports not enabled.
    if (!entry.exists())
        return {true, false, {}};
    if (!entry.open(QIODevice::ReadOnly))
        return {false, false, entry.errorString()};
    // An entry that another tool disabled does not start the program.
    const QByteArray content = entry.readAll();
    // The match includes the preceding newline, so only a key at the start of a line after the
    // first counts. Any other content, including an empty file, reads as enabled.
    const bool hidden = content.contains("\nHidden=true") || content.contains("\nX-GNOME-Autostart-enabled=false");
    return {true, !hidden, {}};
}

StartAtLogin::Result XdgAutostart::enable()
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(m_folder))
        return {false, false, QStringLiteral("cannot create %1").arg(m_folder)};
    // QSaveFile writes to a temporary file and replaces the entry only on commit. A failed write
    // therefore leaves any earlier entry as it was.
    QSaveFile entry(entryPath());
    if (!entry.open(QIODevice::WriteOnly))
        return {false, false, entry.errorString()};
    // The whole file is rewritten, so enabling also turns back on an entry that another tool had
    // marked as disabled.
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=%1\n"
                                        "Exec=%2\n"
                                        "Terminal=false\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(m_displayName, execLine());
    entry.write(text.toUtf8());
    if (!entry.commit())
        return {false, false, entry.errorString()};
    return {true, true, {}};
}

StartAtLogin::Result XdgAutostart::disable()
{
    QFile entry(entryPath());
    // Removing an entry that does not exist counts as success. A failed removal reports enabled
    // true, because the entry is still there.
    if (entry.exists() && !entry.remove())
        return {false, true, entry.errorString()};
    return {true, false, {}};
}

#ifdef Q_OS_WIN
namespace {
const QString RunKey = QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
}

WindowsRunKey::WindowsRunKey(QString applicationId, QString program, QStringList arguments)
    : m_applicationId(std::move(applicationId))
{
    // Only the program path is quoted and given native separators; arguments are appended as
    // given, each after one space. Example: C:/K/k.exe with {--minimized} gives "C:\K\k.exe"
    // --minimized.
    m_command = QLatin1Char('"') + QDir::toNativeSeparators(program) + QLatin1Char('"');
    for (const QString &argument : arguments)
        m_command += QLatin1Char(' ') + argument;
}

StartAtLogin::Result WindowsRunKey::query() const
{
    QSettings run(RunKey, QSettings::NativeFormat);
    if (run.status() != QSettings::NoError)
        return {false, false, QStringLiteral("cannot read the Run key")};
    // Only the presence of a value named by the identifier counts; its command is not compared
    // with m_command.
    return {true, run.contains(m_applicationId), {}};
}

StartAtLogin::Result WindowsRunKey::enable()
{
    QSettings run(RunKey, QSettings::NativeFormat);
    run.setValue(m_applicationId, m_command);
    // sync() writes the change now, so status() reflects the actual write.
    run.sync();
    if (run.status() != QSettings::NoError)
        return {false, false, QStringLiteral("cannot write the Run key")};
    return {true, true, {}};
}

StartAtLogin::Result WindowsRunKey::disable()
{
    QSettings run(RunKey, QSettings::NativeFormat);
    run.remove(m_applicationId);
    run.sync();
    if (run.status() != QSettings::NoError)
        return {false, true, QStringLiteral("cannot write the Run key")};
    return {true, false, {}};
}
#endif

std::unique_ptr<StartAtLogin> createStartAtLogin(const QString &applicationId, const QString &displayName,
                                                 const QStringList &arguments)
{
    // The registration points at the executable that is running now.
    const QString program = QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
    // A Run key value has no display name.
    Q_UNUSED(displayName);
    return std::make_unique<WindowsRunKey>(applicationId, program, arguments);
#else
    return std::make_unique<XdgAutostart>(XdgAutostart::defaultFolder(), applicationId, displayName, program,
                                          arguments);
#endif
}

} // namespace korvane::shell
