// The status badge's pulse: a few steps a second while its window is shown and active, none while the
// window is hidden or another window is active, and no frame drawn between two steps.
#include "console/ui/pulse.h"
#include "console/ui/theme.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlEngineExtensionPlugin>
#include <QQmlProperty>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTest>

Q_IMPORT_QML_PLUGIN(KorvaneTeam_UiPlugin)
Q_IMPORT_QML_PLUGIN(KorvaneTeam_WorkstationsPlugin)

using namespace korvane;

namespace {

struct Counts {
    int dotChanges = 0;
    int frames = 0;
};

// Counts the notifications of one property of a QML item.
class DotWatcher : public QObject {
    Q_OBJECT
public:
    explicit DotWatcher(Counts *counts) : m_counts(counts) {}
public slots:
    void changed() { ++m_counts->dotChanges; }

private:
    Counts *m_counts;
};

class BadgeWindow {
public:
    BadgeWindow()
    {
        engine.addImportPath(QStringLiteral("qrc:/"));
        QQmlComponent component(&engine);
        component.setData("import QtQuick\nimport KorvaneTeam.Workstations\n"
                          "StatusBadge { label: \"Reconnecting\"; tone: \"warning\"; pulses: true }",
                          QUrl::fromLocalFile(QDir::current().filePath(QStringLiteral("BadgeHost.qml"))));
        badge = qobject_cast<QQuickItem *>(component.create());
        if (!badge) {
            qWarning().noquote() << component.errorString();
            return;
        }
        window.resize(200, 60);
        badge->setParentItem(window.contentItem());
        pulse = badge->findChild<Pulse *>(QStringLiteral("statusPulse"));
        dot = pulse ? qobject_cast<QQuickItem *>(pulse->parent()) : nullptr;
    }
    ~BadgeWindow() { delete badge; }

    bool showActive()
    {
        window.show();
        window.requestActivate();
        return QTest::qWaitForWindowActive(&window);
    }

    // What happens in `ms` milliseconds of a running event loop.
    Counts watch(int ms)
    {
        Counts counts;
        // The dot steps by changing its colour (a change of opacity across 1 would rebuild the scene).
        DotWatcher watcher(&counts);
        const QQmlProperty colour(dot, QStringLiteral("color"));
        colour.connectNotifySignal(&watcher, SLOT(changed()));
        const QMetaObject::Connection b =
            QObject::connect(&window, &QQuickWindow::frameSwapped, [&counts] { ++counts.frames; });
        QTest::qWait(ms);
        QObject::disconnect(b);
        return counts;
    }

    QQmlEngine engine;
    QQuickWindow window;
    QQuickItem *badge = nullptr;
    Pulse *pulse = nullptr;
    QQuickItem *dot = nullptr;
};

} // namespace

class StatusPulseTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QQuickStyle::setStyle(QStringLiteral("Material"));
        Theme::setInstance(&m_theme);
    }
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral(".*"))); }

    void stepsAFewTimesASecondWhileShownAndActive()
    {
        BadgeWindow host;
        QVERIFY(host.dot);
        QVERIFY(host.showActive());
        QTest::qWait(300); // the first frames
        const Counts counts = host.watch(2000);
        // About two changes a second: an animation would change the opacity at every frame.
        QVERIFY2(counts.dotChanges >= 2 && counts.dotChanges <= 6,
                 qPrintable(QString::number(counts.dotChanges)));
        // Only a step draws a frame (plus a stray one the platform may ask for).
        QVERIFY2(counts.frames <= counts.dotChanges + 2,
                 qPrintable(QStringLiteral("%1 frames for %2 changes").arg(counts.frames).arg(counts.dotChanges)));
        QVERIFY(host.pulse->stepping());
    }

    void holdsStillWhileTheWindowIsHiddenAndStepsAgainWhenShown()
    {
        BadgeWindow host;
        QVERIFY(host.dot);
        QVERIFY(host.showActive());
        QTRY_VERIFY(host.pulse->stepping());
        host.window.hide();
        QVERIFY(!host.pulse->stepping());
        QCOMPARE(host.dot->opacity(), 1.0); // steady and bright
        QCOMPARE(host.watch(1500).dotChanges, 0);
        QCOMPARE(Pulse::steppingCount(), 0); // nothing keeps the shared timer running

        QVERIFY(host.showActive());
        QVERIFY(host.watch(1500).dotChanges >= 1);
    }

    void holdsStillWhileAnotherWindowIsActive()
    {
        BadgeWindow host;
        QVERIFY(host.dot);
        QVERIFY(host.showActive());
        QQuickWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QTRY_VERIFY(!host.window.isActive());
        QVERIFY(!host.pulse->stepping());
        QCOMPARE(host.watch(1200).dotChanges, 0);
        QCOMPARE(host.dot->opacity(), 1.0);
    }

    void aBadgeThatDoesNotPulseHoldsStill()
    {
        BadgeWindow host;
        QVERIFY(host.dot);
        host.badge->setProperty("pulses", false);
        QVERIFY(host.showActive());
        QCOMPARE(host.watch(1200).dotChanges, 0);
        QVERIFY(!host.pulse->stepping());
        host.badge->setProperty("pulses", true);
        QVERIFY(host.pulse->stepping());
        host.badge->setVisible(false);
        QVERIFY(!host.pulse->stepping());
    }

private:
    Theme m_theme{nullptr, false};
};

QTEST_MAIN(StatusPulseTest)
#include "tst_status_pulse.moc"
