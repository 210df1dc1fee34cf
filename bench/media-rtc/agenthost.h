#pragma once

// The simulated agents run in a child process (the benchmark started again with --agent-host), so
// the console side's CPU time is measured on its own. Commands and events are JSON lines on the
// child's stdin and stdout.

#include <QJsonObject>
#include <QObject>
#include <QProcess>

namespace korvane::bench {

// Child side: serves commands until "quit" or the end of stdin. Returns the exit code.
int runAgentHost();

class AgentHostClient : public QObject
{
    Q_OBJECT
public:
    explicit AgentHostClient(QObject *parent = nullptr);
    ~AgentHostClient() override;

    bool start();
    void send(const QJsonObject &command);

Q_SIGNALS:
    void event(const QJsonObject &event);

private:
    QProcess m_process;
    QByteArray m_buffer;
};

} // namespace korvane::bench
