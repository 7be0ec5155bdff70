/*
 * Checks that a worker runs its jobs one after another on a thread of its own and delivers results
 * and exceptions through futures. The first test queues many jobs and inspects them after the
 * worker is gone; the second lets jobs throw and then uses the same worker again.
 */
#include "platform/plugin_api/protected_storage.h"
#include "platform/secure_storage/serial_worker.h"
#include "support/run_task.h"

#include <QCoroFuture>
#include <QTest>

#include <atomic>
#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::platform::ProtectedStorageError;
using quenvo::platform::ProtectedStorageFailure;
using quenvo::platform::SerialWorker;
using quenvo::test::runTask;

class TestSerialWorker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsJobsOneAtATimeInOrderOffTheCallingThread() {
        QList<int> order;
        std::atomic<int> running = 0;
        bool overlapped = false;
        bool onCaller = false;
        QList<QFuture<int>> results;
        {
            // The inner scope matters: order and the two flags are plain variables written by the
            // jobs, so they may be read only after the worker's destructor has finished them.
            SerialWorker worker(u"test"_s);
            for (int i = 0; i < 200; ++i)
                results << worker.run([&, i] {
                    // fetch_add returns the count before this job entered, so anything but 0 means
                    // that another job was still inside.
                    overlapped |= running.fetch_add(1) != 0;
                    onCaller |= QThread::currentThread() == qApp->thread();
                    order << i;
                    running.fetch_sub(1);
                    return i * i;
                });
            // Leaving the scope finishes what is queued.
        }
        QVERIFY(!overlapped);
        QVERIFY(!onCaller);
        QCOMPARE(order.size(), 200);
        for (int i = 0; i < 200; ++i) {
            QCOMPARE(order[i], i);
            QVERIFY(results[i].isFinished());
            QCOMPARE(results[i].result(), i * i);
        }
    }

    void failuresReachTheAwaitingThread() {
        SerialWorker worker(u"test"_s);
        QFuture<void> locked = worker.run(
            [] { throw ProtectedStorageError(ProtectedStorageFailure::locked, u"zablokowany"_s); });
        try {
            // The future is passed as a parameter and not captured, because the coroutine frame
            // keeps parameters while the temporary lambda may already be gone.
            runTask([](QFuture<void> f) -> QCoro::Task<> { co_await f; }(locked));
            QFAIL("no error");
        } catch (const ProtectedStorageError &error) {
            QCOMPARE(error.failure(), ProtectedStorageFailure::locked);
            QCOMPARE(error.message(), u"zablokowany"_s);
        }
        QFuture<int> other = worker.run([]() -> int { throw std::runtime_error("boom"); });
        // Only the storage error keeps its type across threads; a plain standard exception arrives
        // wrapped in QUnhandledException.
        QVERIFY_THROWS_EXCEPTION(QUnhandledException, other.waitForFinished());
        // The worker goes on after a failure.
        QCOMPARE(runTask([](QFuture<int> f) -> QCoro::Task<int> {
                     co_return co_await f;
                 }(worker.run([] { return 7; }))),
                 7);
    }
};

QTEST_GUILESS_MAIN(TestSerialWorker)
#include "test_serial_worker.moc"
