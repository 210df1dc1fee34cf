#pragma once

#include "portal/breakstate.h"
#include "portal/employeesession.h"

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>

namespace korvane::portal {

/// The portal frame: the current section and the field a change asks for, the search, the Messages
/// badge with its unread polling, and the status bell built from the unread count and the break.
class PortalFrameModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(korvane::portal::EmployeeSession *session READ session WRITE setSession NOTIFY sessionChanged REQUIRED)
    Q_PROPERTY(korvane::portal::BreakState *breakState READ breakState WRITE setBreakState NOTIFY breakStateChanged REQUIRED)
    Q_PROPERTY(QString currentSection READ currentSection NOTIFY currentSectionChanged)
    Q_PROPERTY(QString currentLabel READ currentLabel NOTIFY currentSectionChanged)
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
    Q_PROPERTY(bool windowVisible READ windowVisible WRITE setWindowVisible NOTIFY windowVisibleChanged)
    Q_PROPERTY(int unreadCount READ unreadCount NOTIFY unreadChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadChanged)
    Q_PROPERTY(bool unreadAvailable READ unreadAvailable NOTIFY unreadChanged)
    Q_PROPERTY(QVariantList statusItems READ statusItems NOTIFY statusChanged)
    Q_PROPERTY(int urgentCount READ urgentCount NOTIFY statusChanged)
    Q_PROPERTY(QString bellLabel READ bellLabel NOTIFY statusChanged)

public:
    static constexpr int UnreadIntervalMs = 30000;
    static constexpr int BreakIntervalMs = 30000;

    explicit PortalFrameModel(QObject *parent = nullptr);

    EmployeeSession *session() const { return m_session; }
    void setSession(EmployeeSession *session);
    BreakState *breakState() const { return m_break; }
    void setBreakState(BreakState *state);
    QString currentSection() const { return m_section; }
    QString currentLabel() const;
    QVariantList sections() const;
    bool windowVisible() const { return m_visible; }
    void setWindowVisible(bool visible);
    int unreadCount() const { return m_section == QLatin1String("messages") ? 0 : m_unread; }
    QString badgeText() const;
    bool unreadAvailable() const { return m_unreadAvailable; }
    QVariantList statusItems() const;
    int urgentCount() const;
    QString bellLabel() const;

    /// Goes to a section; `focus` names the field to focus there ("" for none). Emits sectionEntered.
    Q_INVOKABLE void go(const QString &section, const QString &focus = QString());
    /// The search's entries for a query: label, hint, section, focus.
    Q_INVOKABLE QVariantList search(const QString &query) const;
    /// Asks the current section to focus one of its fields ("message", "currentPassword", "name").
    Q_INVOKABLE void requestFocus(const QString &field) { Q_EMIT focusRequested(field); }
    /// Starts the portal's polling (the first unread read goes out at once).
    Q_INVOKABLE void start();

    /// Reads the unread count now; skipped while hidden, on Messages, after a 404 or with a read out.
    void pollUnread();
    /// For tests: the moment the bell's break item is computed at.
    void setClock(std::function<QDateTime()> clock) { m_clock = std::move(clock); }

Q_SIGNALS:
    void sessionChanged();
    void breakStateChanged();
    void currentSectionChanged();
    void windowVisibleChanged();
    void unreadChanged();
    void statusChanged();
    /// After a section change: scroll to the top, and focus `focus` 380 ms later.
    void sectionEntered(const QString &section, const QString &focus);
    void focusRequested(const QString &field);

private:
    QCoro::Task<> runPollUnread();
    void updateTimers();
    void recompute();

    QPointer<EmployeeSession> m_session;
    QPointer<BreakState> m_break;
    QString m_section = QStringLiteral("overview");
    bool m_visible = true;
    bool m_started = false;
    bool m_unreadAvailable = true;
    bool m_polling = false;
    int m_unread = 0;
    QTimer m_unreadTimer;
    QTimer m_breakTimer;
    QVariantList m_items;
    int m_urgent = 0;
    QString m_bellLabel = QStringLiteral("Status");
    std::function<QDateTime()> m_clock;
};

} // namespace korvane::portal
