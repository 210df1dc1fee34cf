#pragma once

#include "shell/archive/archivestate.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace korvane {
class ApiClient;
class RestrictedNetworkAccessFactory;
class WindowContext;
} // namespace korvane

namespace korvane::shell {

/// The main window (label `main`): the user interface's one window, with the close rule.
class MainWindowHost : public QObject {
    Q_OBJECT

public:
    static inline const QString Label = QStringLiteral("main");

    MainWindowHost(archive::ArchiveState &archive, std::function<bool()> trayAvailable,
                   QObject *parent = nullptr);
    ~MainWindowHost() override;

    /// Creates the window hidden, with the user interface showing `context`'s address.
    bool create(WindowContext *context, ApiClient *api, const QString &title);

    /// The window, or null when it does not exist (any more).
    QQuickWindow *window() const { return m_window; }
    QQmlApplicationEngine *engine() const { return m_engine.get(); }

    /// Shows, un-minimises and focuses the window, in that order; nothing when there is none.
    void showAndFocus();
    void hide();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    archive::ArchiveState &m_archive;
    std::function<bool()> m_trayAvailable;
    std::unique_ptr<RestrictedNetworkAccessFactory> m_networkAccess; // outlives the engine
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QPointer<QQuickWindow> m_window;
};

} // namespace korvane::shell
