#include "shell/demoserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QRegularExpression>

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
    m_process.start(m_program, {QStringLiteral("--port"), QStringLiteral("0")});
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
