#pragma once

#include <QObject>

namespace korvane::shell {

/// Turns the operating system's polite stop requests (SIGTERM and SIGINT on Unix) into one signal on
/// the event loop, so the program can quit as its tray's Quit does. One per process.
class QuitSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitSignals(QObject *parent = nullptr);
    ~QuitSignals() override;

    /// False when the handlers could not be installed (the program then ends as the system decides).
    bool installed() const { return m_installed; }

Q_SIGNALS:
    /// A stop was requested; `signalNumber` is the request's signal.
    void quitRequested(int signalNumber);

private:
    bool m_installed = false;
    QObject *m_notifier = nullptr;
};

} // namespace korvane::shell
