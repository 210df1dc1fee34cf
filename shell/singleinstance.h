#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace korvane::shell {

/// One running instance per user. The first instance holds a lock file and listens on a local
/// socket; a later launch finds the lock taken, tells the running instance to come forward and ends.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    /// `key` names the lock and the socket; it is made of the application identifier and the user.
    explicit SingleInstance(QString key, QObject *parent = nullptr);
    ~SingleInstance() override;

    /// The key for this application and the current user.
    static QString keyFor(const QString &applicationId);

    /// Tries to become the running instance. True: this process is it and listens for later
    /// launches. False: another instance runs; call handOver() and end.
    bool claim();

    /// Asks the running instance to show its window. Waits up to `timeoutMs` for it to listen.
    bool handOver(int timeoutMs = 5000);

Q_SIGNALS:
    /// A later launch asked this instance to come forward; its arguments are ignored.
    void activationRequested();

private:
    void acceptConnections();

    QString m_key;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};

} // namespace korvane::shell
