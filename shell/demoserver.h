#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QUrl>

namespace korvane::shell {

/// `--demo`: the demo server, started as a child process on a free loopback port and stopped with the
/// program, however the program ends: on Linux the kernel sends it SIGTERM when this program dies
/// (`PR_SET_PDEATHSIG`), and everywhere it ends when its standard input (a pipe from this program)
/// reaches its end.
class DemoServer : public QObject {
    Q_OBJECT

public:
    static inline const QString DemoArgument = QStringLiteral("--demo");

    /// `program`: the demo server's executable; by default the one beside this program.
    explicit DemoServer(QString program = {}, QObject *parent = nullptr);
    ~DemoServer() override;

    static bool requested(const QStringList &arguments) { return arguments.mid(1).contains(DemoArgument); }

    /// Starts the server and waits until it prints its address. Empty on failure (see `error()`).
    QUrl start(int timeoutMs = 20000);
    QString error() const { return m_error; }
    /// What the server printed at start beyond its address (its demo accounts).
    QString banner() const { return m_banner; }

private:
    QString m_program;
    QProcess m_process;
    QString m_error;
    QString m_banner;
};

} // namespace korvane::shell
