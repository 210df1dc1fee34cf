#include "shell/demoserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>
#endif

namespace korvane::shell {

DemoServer::DemoServer(QString program, QObject *parent) : QObject(parent), m_program(std::move(program))
{
    if (m_program.isEmpty())
        m_program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("korvaneteam-demo-server"));
}

DemoServer::~DemoServer()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
}

QUrl DemoServer::start(int timeoutMs)
{
    static const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
#ifdef Q_OS_LINUX
    // However this program ends (a crash or SIGKILL included), the kernel asks the server to stop.
    const pid_t parent = ::getpid();
    m_process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (::getppid() != parent) // ended before the request was in place
            ::_exit(0);
    });
#endif
    // Everywhere: the server also ends when its standard input reaches its end, which happens when the
    // last holder of the pipe's other end, this program, is gone. The pipe stays open until then.
    m_process.start(m_program, {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--exit-with-parent")});
    if (!m_process.waitForStarted(5000)) {
        m_error = QStringLiteral("could not start the demo server (%1): %2").arg(m_program, m_process.errorString());
        return {};
    }
    const QDeadlineTimer deadline(timeoutMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())))) {
            if (m_process.state() == QProcess::NotRunning)
                break;
            continue;
        }
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            // The accounts follow the address; give the server a moment to print them.
            m_process.waitForReadyRead(300);
            output += m_process.readAllStandardOutput();
            m_banner = QString::fromUtf8(output);
            // Keep draining its output so a chatty server never blocks on a full pipe.
            connect(&m_process, &QProcess::readyReadStandardOutput, this,
                    [this] { m_process.readAllStandardOutput(); });
            return QUrl(match.captured(1));
        }
    }
    m_error = QStringLiteral("the demo server did not report its address");
    return {};
}

} // namespace korvane::shell
