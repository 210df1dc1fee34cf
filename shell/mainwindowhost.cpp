/*
 * Hosts the main QML window. create builds a QQmlApplicationEngine whose network access is limited
 * to the API client's server, loads MainWindow.qml with the context, API client and title as
 * initial properties, and keeps the window it produced. An event filter on that window sends each
 * close request through decideClose, which may hide or minimise the window instead of closing it.
 * showAndFocus and hide do nothing once the window is gone.
 */
#include "shell/mainwindowhost.h"

#include "console/core/windowcontext.h"
#include "console/net/apiclient.h"
#include "console/net/qmlnetworkaccess.h"
#include "shell/closerule.h"
#include "shell/logging.h"
#include "shell/startuptrace.h"

#include <QCloseEvent>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

namespace korvane::shell {

MainWindowHost::MainWindowHost(archive::ArchiveState &archive, std::function<bool()> trayAvailable,
                               QObject *parent)
    : QObject(parent), m_archive(archive), m_trayAvailable(std::move(trayAvailable))
{
}

MainWindowHost::~MainWindowHost()
{
    // The window belongs to the engine; drop it first so nothing outlives the engine's types.
    if (m_window)
        delete m_window.data();
}

bool MainWindowHost::create(WindowContext *context, ApiClient *api, const QString &title)
{
    m_engine = std::make_unique<QQmlApplicationEngine>();
    startupMark("qml-engine");
    m_engine->addImportPath(QStringLiteral("qrc:/"));
    // Views fetch only from the program itself and the organisation's server.
    m_networkAccess = std::make_unique<RestrictedNetworkAccessFactory>(api->server());
    m_engine->setNetworkAccessManagerFactory(m_networkAccess.get());
    // Initial properties apply only to root objects loaded afterwards, so they must be set before
    // load.
    m_engine->setInitialProperties({
        {QStringLiteral("context"), QVariant::fromValue(context)},
        {QStringLiteral("api"), QVariant::fromValue(api)},
        {QStringLiteral("windowTitle"), title},
    });
    m_engine->load(QUrl(QStringLiteral("qrc:/KorvaneTeam/Shell/MainWindow.qml")));
    const QList<QObject *> roots = m_engine->rootObjects();
    // Only a QQuickWindow root counts: an empty load or a root of another type leaves m_window
    // null, and create reports failure.
    m_window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.first());
    if (!m_window) {
        qCCritical(lcShell) << "the main window could not be created";
        return false;
    }
    m_window->setObjectName(Label);
    // Filtering here lets eventFilter see the window's close event before the window acts on it.
    m_window->installEventFilter(this);
    return true;
}

void MainWindowHost::showAndFocus()
{
    if (!m_window)
        return;
    m_window->show();
    // Only the minimised bit is cleared, so a maximised or full-screen state survives the restore.
    if (m_window->windowStates() & Qt::WindowMinimized)
        m_window->setWindowStates(m_window->windowStates() & ~Qt::WindowMinimized);
    m_window->raise();
    m_window->requestActivate();
}

void MainWindowHost::hide()
{
    if (m_window)
        m_window->hide();
}

bool MainWindowHost::eventFilter(QObject *watched, QEvent *event)
{
    // Every other object and event type passes through unchanged.
    if (watched != m_window || event->type() != QEvent::Close)
        return QObject::eventFilter(watched, event);

    // Returning true consumes the close, and ignore() keeps the window open while it is hidden or
    // minimised.
    switch (decideClose(m_archive.read(), m_trayAvailable())) {
    case CloseDecision::Close:
        return false;
    case CloseDecision::Hide:
        event->ignore();
        m_window->hide();
        return true;
    case CloseDecision::Minimise:
        event->ignore();
        m_window->showMinimized();
        return true;
    }
    // Reached only for a value outside the enum; the close then proceeds.
    return false;
}

} // namespace korvane::shell
