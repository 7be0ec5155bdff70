/*
 * Checks two timer sources that offer the same singleShot and periodic calls, one driven by the Qt
 * event loop and one by a clock the test moves by hand. The real source is polled with the QTRY
 * macros, which run the event loop while they wait. The virtual source runs due callbacks inside
 * advance, so its tests can state exact times and counts without waiting. The returned Timer is
 * the handle: cancelling, replacing or destroying it stops the callback.
 */
#include "core/errors.h"
#include "core/timer_source.h"
#include "support/virtual_time.h"

#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;
using quenvo::QtTimerSource;
using quenvo::Timer;
using quenvo::test::VirtualTime;

class TestTimerSource : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The production source, on the real event loop with delays of a millisecond or none.
    void qtSingleShotFiresOnce() {
        QtTimerSource source;
        int fired = 0;
        Timer timer = source.singleShot(1ms, [&] { ++fired; });
        QVERIFY(timer.isActive());
        QTRY_COMPARE(fired, 1);
        QVERIFY(!timer.isActive());
        Timer after = source.singleShot(1ms, [] {});
        QTRY_VERIFY(!after.isActive());
        QCOMPARE(fired, 1);
    }

    void qtPeriodicCancelledFromItsOwnCallback() {
        QtTimerSource source;
        int fired = 0;
        // Declared before it is assigned because the callback captures it by reference and cancels
        // it from inside.
        Timer timer;
        timer = source.periodic(1ms, [&] {
            if (++fired == 3) timer.cancel();
        });
        QTRY_VERIFY(!timer.isActive());
        QCOMPARE(fired, 3);
        // Give it every chance to fire a fourth time.
        Timer probe = source.singleShot(5ms, [] {});
        QTRY_VERIFY(!probe.isActive());
        QCOMPARE(fired, 3);
    }

    void qtDroppedOrReplacedTimerDoesNotFire() {
        QtTimerSource source;
        QStringList fired;
        // Held by pointer so that it can be destroyed at a chosen moment. None of the zero-delay
        // timers can fire before QTRY_COMPARE enters the event loop, so the reset below still
        // comes in time.
        auto dropped =
            std::make_unique<Timer>(source.singleShot(0ms, [&] { fired << u"dropped"_s; }));
        Timer replaced = source.singleShot(0ms, [&] { fired << u"replaced"_s; });
        replaced = source.singleShot(0ms, [&] { fired << u"replacement"_s; });
        dropped.reset();
        QTRY_COMPARE(fired, QStringList{u"replacement"_s});
    }

    void timerOutlivingItsSourceIsInert() {
        Timer timer;
        {
            QtTimerSource source;
            // An hour cannot pass during the test, so the timer becomes inactive only through the
            // end of its source.
            timer = source.singleShot(1h, [] {});
            QVERIFY(timer.isActive());
        }
        QVERIFY(!timer.isActive());
        timer.cancel();
    }

    void periodicNeedsAPositiveInterval() {
        VirtualTime time;
        QtTimerSource source;
        try {
            Timer timer = source.periodic(0ms, [] {});
            QFAIL("no error");
        } catch (const quenvo::ArgumentError &e) {
            QCOMPARE(e.name(), u"interval"_s);
        }
        QVERIFY_THROWS_EXCEPTION(quenvo::ArgumentError, (void)time.periodic(-5ms, [] {}));
    }

    // The virtual source the other tests rely on.
    void virtualFiresDueTimersInOrderAtTheirTimes() {
        VirtualTime time;
        const auto start = time.now();
        QStringList log;
        auto note = [&](const char *name) {
            return [&log, &time, start, name] {
                // Whole milliseconds since the start: a callback run after 250000 microseconds
                // logs 250.
                log << u"%1@%2"_s.arg(QLatin1StringView(name))
                           .arg(start.microsecondsTo(time.now()) / 1000);
            };
        };
        Timer late = time.singleShot(300ms, note("late"));
        Timer first = time.singleShot(100ms, note("first"));
        Timer tieA = time.singleShot(200ms, note("tieA"));
        Timer tieB = time.singleShot(200ms, note("tieB"));
        // Started by a callback and due inside the same advance.
        Timer chained;
        Timer starter = time.singleShot(150ms, [&] {
            note("starter")();
            // Started at 150 ms with a delay of 100, it is due at 250, after both ties at 200 and
            // before late at 300.
            chained = time.singleShot(100ms, note("chained"));
        });
        Timer beyond = time.singleShot(1001ms, note("beyond"));

        time.advance(999ms);
        QCOMPARE(log, (QStringList{u"first@100"_s, u"starter@150"_s, u"tieA@200"_s, u"tieB@200"_s,
                                   u"chained@250"_s, u"late@300"_s}));
        QCOMPARE(start.microsecondsTo(time.now()), 999'000);
        QCOMPARE(time.pendingTimers(), 1);
        time.advance(1ms);
        QCOMPARE(log.size(), 6);
        time.advance(1ms);
        QCOMPARE(log.last(), u"beyond@1001"_s);
    }

    void virtualPeriodicUntilCancelled() {
        VirtualTime time;
        int ticks = 0;
        Timer ticker = time.periodic(250ms, [&] { ++ticks; });
        // Ticks fall at 250, 500, 750 and 1000 ms; the one due exactly at the end of the advance
        // counts.
        time.advance(1000ms);
        QCOMPARE(ticks, 4);
        time.advance(249ms);
        QCOMPARE(ticks, 4);
        time.advance(1ms);
        QCOMPARE(ticks, 5);
        ticker.cancel();
        time.advance(10s);
        QCOMPARE(ticks, 5);
        QCOMPARE(time.pendingTimers(), 0);
    }

    void virtualSuspendHoldsTimersBackUntilTheNextAdvance() {
        VirtualTime time;
        int fired = 0;
        Timer timer = time.singleShot(30s, [&] { ++fired; });
        // Moves past the due time of 30 s without running the callback; the advance by zero then
        // delivers it.
        time.suspend(31s);
        QCOMPARE(fired, 0);
        QVERIFY(timer.isActive());
        time.advance(0ms);
        QCOMPARE(fired, 1);
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TestTimerSource)
#include "test_timer_source.moc"
