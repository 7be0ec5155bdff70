// A flow started with nobody waiting runs to its end after the call has returned, and what it
// throws is reported.
#include "core/errors.h"
#include "framework/pending_result.h"
#include "framework/start_flow.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The answer is taken by value, so the coroutine keeps its own handle on it after the call
// returns. The counter is a reference and must live until the flow ends.
QCoro::Task<> waitThenCount(quenvo::PendingResult answer, int &runs) {
    co_await answer;
    ++runs;
}

QCoro::Task<> failAfter(quenvo::PendingResult answer) {
    co_await answer;
    throw quenvo::StateError(u"Nie udało się zapisać zmian."_s);
}

} // namespace

class TestStartFlow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void runsToItsEndAfterTheCall() {
        quenvo::PendingResult answer;
        int runs = 0;
        quenvo::startFlow(waitThenCount(answer, runs));
        // Still zero: the flow is suspended on the answer although startFlow() has returned.
        QCOMPARE(runs, 0);
        answer.finish(std::nullopt);
        QTRY_COMPARE(runs, 1);
    }

    void reportsWhatItThrew() {
        quenvo::PendingResult answer;
        quenvo::startFlow(failAfter(answer));
        // Registered before the flow can fail; the test also fails if the warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             "A flow ended with an error: Nie udało się zapisać zmian.");
        answer.finish(std::nullopt);
        QTest::qWait(0);
        QCoreApplication::processEvents();
    }
};

// The flows need an event loop but no window, so a core application is enough.
QTEST_GUILESS_MAIN(TestStartFlow)
#include "test_start_flow.moc"
