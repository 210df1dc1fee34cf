/*
 * Exercises SystemTimerClock's single pending callback: arm schedules one firing after a delay, a
 * later arm replaces it, cancel drops it, and nowUtc reports the current UTC time. Firings happen
 * only while the event loop runs, so the tests wait with QTRY macros and qWait.
 */
#include "console/core/timerclock.h"

#include <QElapsedTimer>
#include <QTest>

#include <memory>

using korvane::SystemTimerClock;

class TestTimerClock : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firesOnceAfterItsDelay()
    {
        SystemTimerClock clock;
        int fired = 0;
        QElapsedTimer elapsed;
        elapsed.start();
        clock.arm(50, [&] { ++fired; });
        // arm returns before its callback runs.
        QCOMPARE(fired, 0); // never at once
        QTRY_COMPARE(fired, 1);
        // Allows 5 ms under the 50 ms delay for timer granularity.
        QVERIFY(elapsed.elapsed() >= 45);
        // A further 100 ms wait shows the clock fires once and does not repeat.
        QTest::qWait(100);
        QCOMPARE(fired, 1);
    }

    void armingAgainReplacesAndCancelStops()
    {
        SystemTimerClock clock;
        QStringList fired;
        clock.arm(20, [&] { fired << QStringLiteral("first"); });
        // The second arm discards the first callback, so only "second" is ever recorded.
        clock.arm(40, [&] { fired << QStringLiteral("second"); });
        QTRY_COMPARE(fired, QStringList{QStringLiteral("second")});

        clock.arm(20, [&] { fired << QStringLiteral("cancelled"); });
        clock.cancel();
        QTest::qWait(100);
        QCOMPARE(fired, QStringList{QStringLiteral("second")});
    }

    void theFiringMayArmAgainOrDestroyTheClock()
    {
        auto clock = std::make_unique<SystemTimerClock>();
        int fired = 0;
        // A zero delay still fires later from the event loop. The callback re-arms the clock from
        // inside its own firing, and the nested callback then destroys the clock that is invoking
        // it.
        clock->arm(0, [&] {
            ++fired;
            clock->arm(0, [&] {
                ++fired;
                clock.reset();
            });
        });
        QTRY_COMPARE(fired, 2);
        QVERIFY(!clock);
    }

    void nowIsTheSystemTime()
    {
        const QDateTime before = QDateTime::currentDateTimeUtc();
        // The clock is read after `before` was taken, so a reading based on system time cannot be
        // earlier.
        const QDateTime now = SystemTimerClock().nowUtc();
        QVERIFY(now >= before);
        QCOMPARE(now.timeSpec(), Qt::UTC);
    }
};

QTEST_GUILESS_MAIN(TestTimerClock)
#include "tst_timerclock.moc"
