/*
 * Builds the tray icon and its menu and turns user actions into two signals. Menu picks go through
 * choose() by the action's object name, and a left click on the icon emits openRequested. A
 * file-wide counter tracks how many trays currently exist.
 */
#include "shell/shelltray.h"

#include <QMenu>

namespace korvane::shell {

namespace {
int s_liveCount = 0;
}

ShellTray::ShellTray(const QIcon &icon, const QString &tooltip, QObject *parent)
    : QObject(parent), m_menu(std::make_unique<QMenu>())
{
    QAction *open = m_menu->addAction(tr("Open KorvaneTeam"));
    open->setObjectName(OpenItem);
    QAction *quit = m_menu->addAction(tr("Quit (stops saving recordings)"));
    quit->setObjectName(QuitItem);
    // Dispatching by object name means choose() called with an item's identifier has the same
    // effect as picking that item from the menu.
    connect(m_menu.get(), &QMenu::triggered, this, [this](QAction *action) { choose(action->objectName()); });

    m_icon = std::make_unique<QSystemTrayIcon>(icon);
    m_icon->setToolTip(tooltip);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &ShellTray::onActivated);
    m_icon->show();
    // The count rises once the icon is shown and falls in the destructor.
    ++s_liveCount;
}

ShellTray::~ShellTray()
{
    --s_liveCount;
}

int ShellTray::liveCount()
{
    return s_liveCount;
}

void ShellTray::choose(const QString &item)
{
    if (item == OpenItem)
        Q_EMIT openRequested();
    else if (item == QuitItem)
        Q_EMIT quitRequested();
}

void ShellTray::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    // Trigger is the primary (left) button's click; the context click shows the menu by itself.
    if (reason == QSystemTrayIcon::Trigger)
        Q_EMIT openRequested();
}

} // namespace korvane::shell
