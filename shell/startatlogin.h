#pragma once

#include <QString>
#include <QStringList>

#include <memory>

namespace korvane::shell {

/// The per-user start-at-login registration: XDG autostart on Linux, the Run key on Windows.
class StartAtLogin {
public:
    struct Result {
        bool ok = true;
        bool enabled = false;
        QString error;
    };

    virtual ~StartAtLogin() = default;
    virtual Result query() const = 0;
    virtual Result enable() = 0;
    virtual Result disable() = 0;
};

/// `$XDG_CONFIG_HOME/autostart/<application id>.desktop`, launching `program` with `arguments`.
class XdgAutostart final : public StartAtLogin {
public:
    XdgAutostart(QString autostartFolder, QString applicationId, QString displayName, QString program,
                 QStringList arguments);

    /// The user's autostart folder.
    static QString defaultFolder();
    /// The Exec line of the entry, quoted as desktop entries require.
    QString execLine() const;

    Result query() const override;
    Result enable() override;
    Result disable() override;

private:
    QString entryPath() const;

    QString m_folder;
    QString m_applicationId;
    QString m_displayName;
    QString m_program;
    QStringList m_arguments;
};

#ifdef Q_OS_WIN
/// `HKCU\Software\Microsoft\Windows\CurrentVersion\Run`, value named by the application identifier.
class WindowsRunKey final : public StartAtLogin {
public:
    WindowsRunKey(QString applicationId, QString program, QStringList arguments);
    Result query() const override;
    Result enable() override;
    Result disable() override;

private:
    QString m_applicationId;
    QString m_command;
};
#endif

/// The registration of this platform for the running program, launched with `arguments`.
std::unique_ptr<StartAtLogin> createStartAtLogin(const QString &applicationId, const QString &displayName,
                                                 const QStringList &arguments);

} // namespace korvane::shell
