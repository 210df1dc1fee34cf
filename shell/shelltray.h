#pragma once

#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

class QMenu;

namespace korvane::shell {

/// The notification-area icon with its two-item menu. A left click (reported on release) opens the
/// window; the menu opens only on the platform's context click.
class ShellTray : public QObject {
    Q_OBJECT

public:
    static inline const QString OpenItem = QStringLiteral("open");
    static inline const QString QuitItem = QStringLiteral("quit");

    ShellTray(const QIcon &icon, const QString &tooltip, QObject *parent = nullptr);
    ~ShellTray() override;

    /// How many tray icons this process has made (a second launch must not add one).
    static int liveCount();

    QSystemTrayIcon *icon() const { return m_icon.get(); }
    QMenu *menu() const { return m_menu.get(); }

    /// Runs the menu item with this identifier; other identifiers are ignored.
    void choose(const QString &item);

Q_SIGNALS:
    void openRequested();
    void quitRequested();

private:
    void onActivated(QSystemTrayIcon::ActivationReason reason);

    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

} // namespace korvane::shell
