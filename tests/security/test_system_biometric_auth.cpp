/*
 * Checks how SystemBiometricAuth turns a platform's user verification into a plain yes or no, a
 * fixed label and a prompt for the user interface. ScriptedUserVerification gives prepared
 * answers, including failures, and records the requests it receives. PromptingUserVerification
 * lets a test act as the platform step by step: start authenticate, report reader events, then
 * finish. Those tests keep the running task and collect its result in an Outcome, because the
 * answer arrives through the event loop. The last test uses the registered plug-in itself, with
 * the system bus address pointed at nothing.
 */
#include "platform/plugin_api/plugin_registry.h"
#include "platform/user_verification/user_verification.h"
#include "security/system_biometric_auth.h"
#include "support/prompting_user_verification.h"
#include "support/run_task.h"

#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QtConcurrentRun>

#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::SystemBiometricAuth;
using quenvo::VerificationPrompt;
using quenvo::platform::UserVerification;
using quenvo::platform::UserVerificationPrompt;
using quenvo::platform::UserVerificationRequest;
using quenvo::test::PromptingUserVerification;
using quenvo::test::runTask;
using Outcome = quenvo::test::Kept<bool>;

namespace {

// The ways a platform can answer.
enum class Answer {
    yes,
    no,
    yesLater,
    yesFromWorker,
    throwsAtOnce,
    futureWithException,
    workerThrows,
    cancelled,
    emptyFuture,
};

// Builds the future for one kind of answer, or throws in place of returning one. Both isAvailable
// and authenticate of the scripted platform go through it, so each failure can be tried on either
// call.
QFuture<bool> answer(Answer kind) {
    switch (kind) {
    case Answer::yes:
        // Already finished when the caller receives it, so the caller must cope with a future that
        // will not signal completion later.
        return QtFuture::makeReadyFuture(true);
    case Answer::no:
        return QtFuture::makeReadyFuture(false);
    case Answer::yesLater: {
        // Finished by the event loop, after the caller has begun to wait.
        QFutureInterface<bool> promise;
        promise.reportStarted();
        // The lambda holds a copy of the promise, and copies share one state with the returned
        // future. That keeps the state alive after this function has returned, until the next turn
        // of the event loop reports the result.
        QTimer::singleShot(0, [promise]() mutable {
            promise.reportResult(true);
            promise.reportFinished();
        });
        return promise.future();
    }
    case Answer::yesFromWorker:
        // The result is set on a thread of the pool, so the waiting coroutine has to be woken from
        // outside its own thread.
        return QtConcurrent::run([] { return true; });
    case Answer::throwsAtOnce:
        // Thrown by the call itself, before there is a future; guarding only the wait for the
        // result would not catch it.
        throw std::runtime_error("platform refused the call");
    case Answer::futureWithException: {
        QFutureInterface<bool> promise;
        promise.reportStarted();
        // The exception is stored in the future and comes out when the caller waits for it or asks
        // for the result.
        promise.reportException(QException());
        promise.reportFinished();
        return promise.future();
    }
    case Answer::workerThrows:
        // The return type is spelled out because a body that only throws would be deduced as void
        // and give a future of another type.
        return QtConcurrent::run([]() -> bool { throw std::runtime_error("no device"); });
    case Answer::cancelled: {
        QFutureInterface<bool> promise;
        promise.reportStarted();
        // Finished after being cancelled, so the future ends without a result; reading one without
        // asking first would be an error.
        promise.cancel();
        promise.reportFinished();
        return promise.future();
    }
    case Answer::emptyFuture:
        // A default-constructed future has no work behind it and holds no result.
        return QFuture<bool>();
    }
    // Each enumerator returns or throws above; this line serves a value outside the enumeration.
    return {};
}

// A platform whose behaviour is set through its fields. They are read at the moment of each call,
// so a test may set them after construction, even once the object has been handed to
// SystemBiometricAuth.
class ScriptedUserVerification : public UserVerification {
public:
    Answer availability = Answer::yes;
    Answer verification = Answer::yes;
    bool labelThrows = false;
    QString labelText = u"Odcisk palca"_s;
    QList<UserVerificationRequest> requests;

    QFuture<bool> isAvailable() override { return answer(availability); }
    QFuture<bool> authenticate(const UserVerificationRequest &request) override {
        // Recorded before the answer is made, so a request is kept even if answer then throws.
        requests.append(request);
        return answer(verification);
    }
    QString label() const override {
        if (labelThrows) throw std::runtime_error("no label");
        return labelText;
    }
};

#ifdef Q_OS_LINUX
// The label the tests expect on the system they were built for; builds for anything but Linux
// expect the Windows name.
const QString platformLabel = u"Odcisk palca"_s;
#else
const QString platformLabel = u"Windows Hello"_s;
#endif

} // namespace

// Lets Answer be used as a test data column. It stands outside the unnamed namespace because the
// macro has to be used at global scope.
Q_DECLARE_METATYPE(Answer)
Q_DECLARE_METATYPE(UserVerificationPrompt)

class TestSystemBiometricAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The registered plug-in must not reach a system service of the machine's own.
    void initTestCase() { qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent"); }

    void onlyAPlainYesCountsAsYes_data() {
        QTest::addColumn<Answer>("platform");
        QTest::addColumn<bool>("expected");
        QTest::newRow("yes") << Answer::yes << true;
        QTest::newRow("no, or the user cancelled") << Answer::no << false;
        QTest::newRow("yes, later") << Answer::yesLater << true;
        QTest::newRow("yes, from another thread") << Answer::yesFromWorker << true;
        QTest::newRow("call throws") << Answer::throwsAtOnce << false;
        QTest::newRow("future carries an exception") << Answer::futureWithException << false;
        QTest::newRow("worker throws") << Answer::workerThrows << false;
        QTest::newRow("cancelled") << Answer::cancelled << false;
        QTest::newRow("future never started") << Answer::emptyFuture << false;
    }
    void onlyAPlainYesCountsAsYes() {
        QFETCH(Answer, platform);
        QFETCH(bool, expected);
        auto backend = std::make_shared<ScriptedUserVerification>();
        // The same answer is given to both calls, so each row shows that isAvailable and
        // authenticate treat it alike and that no exception leaves either of them.
        backend->availability = platform;
        backend->verification = platform;
        SystemBiometricAuth auth(backend);
        QCOMPARE(runTask(auth.isAvailable()), expected);
        QCOMPARE(runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)), expected);
    }

    void requestCarriesReasonAndOptions() {
        auto backend = std::make_shared<ScriptedUserVerification>();
        SystemBiometricAuth auth(backend);
        QVERIFY(runTask(auth.authenticate(u"Włącz odblokowanie biometrią"_s)));
        // Exactly one request: a single authenticate must not ask the platform twice.
        QCOMPARE(backend->requests.size(), 1);
        // A reference into the recorded list, valid as long as no further authenticate call
        // appends to it.
        const UserVerificationRequest &request = backend->requests.first();
        QCOMPARE(request.reason, u"Włącz odblokowanie biometrią"_s);
        QVERIFY(!request.showErrorDialogs);
        QVERIFY(request.keepAliveInBackground);
        QVERIFY(request.sensitiveTransaction);
        QVERIFY(!request.biometricOnly);
    }

    // Windows Hello on Windows, the fingerprint on Linux, whatever a plug-in says.
    void labelIsThePlatformsMethodWhateverHappens() {
        // A null platform is a permitted state, and the label has to be available without one.
        SystemBiometricAuth withoutPlugin(nullptr);
        QCOMPARE(runTask(withoutPlugin.label()), platformLabel);

        auto backend = std::make_shared<ScriptedUserVerification>();
        // Unavailable and throwing at the same time: neither may change the label or reach the
        // caller as an exception.
        backend->availability = Answer::no;
        backend->labelThrows = true;
        SystemBiometricAuth failing(backend);
        QCOMPARE(runTask(failing.label()), platformLabel);

        auto named = std::make_shared<ScriptedUserVerification>();
        named->labelText = u"Czytnik"_s;
        SystemBiometricAuth withOtherName(named);
        QCOMPARE(runTask(withOtherName.label()), platformLabel);
    }

    // The prompt appears with the platform's first report, says the reader's requests in
    // Polish, and ends with the verification.
    void promptFollowsTheVerification_data() {
        QTest::addColumn<UserVerificationPrompt>("request");
        QTest::addColumn<QString>("message");
        QTest::newRow("retry scan")
            << UserVerificationPrompt::retryScan << u"Przesuń palec jeszcze raz"_s;
        QTest::newRow("swipe too short") << UserVerificationPrompt::swipeTooShort
                                         << u"Przesunięcie było za krótkie, spróbuj jeszcze raz"_s;
        QTest::newRow("finger not centred")
            << UserVerificationPrompt::fingerNotCentered << u"Połóż palec na środku czytnika"_s;
        QTest::newRow("remove and retry") << UserVerificationPrompt::removeAndRetry
                                          << u"Zdejmij palec z czytnika i przyłóż go ponownie"_s;
        QTest::newRow("no match") << UserVerificationPrompt::noMatch
                                  << u"Nie rozpoznano odcisku palca, spróbuj jeszcze raz"_s;
    }
    void promptFollowsTheVerification() {
        QFETCH(UserVerificationPrompt, request);
        QFETCH(QString, message);
        auto platform = std::make_shared<PromptingUserVerification>();
        SystemBiometricAuth auth(platform);
        // A QPointer becomes null when its object is deleted, so the later checks on
        // started.first() also show that the prompt still exists.
        QList<QPointer<VerificationPrompt>> started;
        connect(&auth, &SystemBiometricAuth::promptStarted, this,
                [&started](VerificationPrompt *prompt) { started.append(prompt); });
        auto outcome = std::make_shared<Outcome>();
        // The task is kept and not run to its end here, since the test has to play the platform's
        // part between the start and the answer.
        const QCoro::Task<> running =
            quenvo::test::keep(auth.authenticate(u"Odblokuj Quenvo Auth"_s), outcome);
        // Starting the verification alone shows no prompt; that waits for the platform's first
        // report.
        QVERIFY(started.isEmpty());

        platform->report(UserVerificationPrompt::placeFinger);
        QCOMPARE(started.size(), 1);
        VerificationPrompt *prompt = started.first();
        QVERIFY(prompt);
        QCOMPARE(prompt->reason(), u"Odblokuj Quenvo Auth"_s);
        // The first report, placeFinger, opens the prompt but brings no message; the reports in
        // the data rows do.
        QVERIFY(prompt->message().isEmpty());
        QVERIFY(prompt->active());
        QSignalSpy ended(prompt, &VerificationPrompt::ended);

        platform->report(request);
        QCOMPARE(prompt->message(), message);
        // A further report changes the message of the existing prompt and does not start a second
        // one.
        QCOMPARE(started.size(), 1);

        platform->finish(true);
        // The platform's answer travels through the event loop before the task completes, so this
        // has to poll. The value may be read only once done is set.
        QTRY_VERIFY(outcome->done);
        QVERIFY(*outcome->value);
        QCOMPARE(ended.size(), 1);
        // The prompt outlives the end of the verification; this is confirmed before the next line
        // uses it.
        QVERIFY(started.first());
        QVERIFY(!prompt->active());
    }

    // Cancelling the prompt cancels the platform's request; the answer is no even when the
    // platform still says yes.
    void cancellingThePromptCancelsTheRequest() {
        auto platform = std::make_shared<PromptingUserVerification>();
        SystemBiometricAuth auth(platform);
        QPointer<VerificationPrompt> prompt;
        connect(&auth, &SystemBiometricAuth::promptStarted, this,
                [&prompt](VerificationPrompt *started) { prompt = started; });
        auto outcome = std::make_shared<Outcome>();
        const QCoro::Task<> running =
            quenvo::test::keep(auth.authenticate(u"Włącz odblokowanie biometrią"_s), outcome);
        platform->report(UserVerificationPrompt::placeFinger);
        VerificationPrompt *shown = prompt;
        QVERIFY(shown);
        shown->cancel();
        // Cancelling reaches the platform within the call itself, without a turn of the event
        // loop.
        QVERIFY(platform->cancelled());
        // The verification is still pending after the cancel: it ends when the platform finishes,
        // and then the late yes is turned into a no.
        QVERIFY(!outcome->done);
        platform->finish(true);
        QTRY_VERIFY(outcome->done);
        QVERIFY(!*outcome->value);
    }

    // A platform with a prompt of its own reports nothing, and the application shows none.
    void aPlatformWithItsOwnPromptGetsNone() {
        auto backend = std::make_shared<ScriptedUserVerification>();
        SystemBiometricAuth auth(backend);
        // The scripted platform sends no reports, so a successful verification has to pass without
        // this signal.
        QSignalSpy started(&auth, &SystemBiometricAuth::promptStarted);
        QVERIFY(runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)));
        QVERIFY(started.isEmpty());
    }

    void withoutPluginNothingIsAvailable() {
        SystemBiometricAuth auth(nullptr);
        QVERIFY(!runTask(auth.isAvailable()));
        QVERIFY(!runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)));
    }

    // The plug-in library as the host registers it, on a machine without the platform's
    // service.
    void registeredPluginWithoutItsServiceIsNotAvailable() {
        quenvo::platform::PluginRegistry plugins;
        auto registrar = plugins.registrarFor(u"user_verification"_s);
        quenvo::platform::registerUserVerification(registrar);
        const std::shared_ptr<UserVerification> registered = plugins.find<UserVerification>();
        // Confirms that the plug-in was registered and found. Otherwise the refusals below would
        // prove no more than the test with a null platform.
        QVERIFY(registered);
        SystemBiometricAuth auth(registered);
        QVERIFY(!runTask(auth.isAvailable()));
        QVERIFY(!runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)));
        QCOMPARE(runTask(auth.label()), platformLabel);
    }
};

QTEST_GUILESS_MAIN(TestSystemBiometricAuth)
#include "test_system_biometric_auth.moc"
