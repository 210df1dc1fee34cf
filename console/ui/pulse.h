#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class QQuickWindow;

namespace korvane {

/// A slow, stepped pulse for status dots, live marks and busy marks. An animation that runs forever
/// makes Qt Quick draw the whole window at every vertical refresh; a pulse instead changes `step` on
/// one shared timer about twice a second, with no animation in between, and only while it is
/// `running`, the item it sits in is visible and that item's window is visible, not minimised and
/// active. Otherwise it holds still: `step` goes back to 0 and `bright` is true.
///
///     Rectangle {
///         Pulse { id: pulse; running: badge.pulses }
///         opacity: pulse.bright ? 1 : 0.3
///     }
class Pulse : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    /// The item whose visibility and window count; by default the item the pulse is declared in.
    Q_PROPERTY(QQuickItem *host READ host WRITE setHost NOTIFY hostChanged)
    /// True while the pulse really changes (running, shown, window visible and active).
    Q_PROPERTY(bool stepping READ stepping NOTIFY steppingChanged)
    /// Counts the changes while stepping; 0 while still.
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    /// Alternates with every change while stepping; true while still.
    Q_PROPERTY(bool bright READ bright NOTIFY stepChanged)

public:
    /// The time between two changes.
    static constexpr int IntervalMs = 500;

    explicit Pulse(QObject *parent = nullptr);
    ~Pulse() override;

    bool running() const { return m_running; }
    void setRunning(bool running);
    QQuickItem *host() const;
    void setHost(QQuickItem *host);
    bool stepping() const { return m_stepping; }
    int step() const { return m_step; }
    bool bright() const { return m_step % 2 == 0; }

    void classBegin() override {}
    void componentComplete() override;

    /// How many pulses step now, in the whole process (tests and diagnostics).
    static int steppingCount();

Q_SIGNALS:
    void runningChanged();
    void hostChanged();
    void steppingChanged();
    void stepChanged();

private:
    friend class PulseClock;
    void advance();
    void watchWindow(QQuickWindow *window);
    void update();

    bool m_running = false;
    bool m_complete = false;
    bool m_stepping = false;
    int m_step = 0;
    QPointer<QQuickItem> m_host;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_hostVisible, m_hostWindow, m_windowVisible, m_windowActive, m_windowVisibility;
};

} // namespace korvane
