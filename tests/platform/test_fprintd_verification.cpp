// The Linux backend of user verification against a fake fprintd (python-dbusmock with
// fake_fprintd.py) on a dbus-daemon of the test's own in place of the system bus: whether a
// finger can be asked for, what each verification reports and answers, and that the reader is
// released on every way out.
#include "platform/plugin_api/plugin_registry.h"
#include "platform/user_verification/linux/fprintd_verification.h"
#include "platform/user_verification/user_verification.h"
#include "support/private_bus.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <memory>

using namespace Qt::StringLiterals;
using quenvo::platform::FprintdVerification;
using quenvo::platform::UserVerification;
using quenvo::platform::UserVerificationPrompt;
using quenvo::platform::UserVerificationRequest;
using Prompt = UserVerificationPrompt;

namespace {

// Serves both as the destination of the mock calls and as the name whose presence on the bus tells
// that the fake is up or gone.
const QString fprintd = u"net.reactivated.Fprint"_s;
// The one finger that _setUp() enrols, except for Reader::noFinger.
const QString finger = u"right-index-finger"_s;

// One VerifyStatus signal of the reader.
struct Status {
    // The status text as fprintd sends it, such as verify-match or verify-retry-scan.
    QString name;
    // True when this status ends the verification that VerifyStart began; after false the reader
    // goes on and may report more.
    bool done;
};
// What one VerifyStart reports, in order.
using Script = QList<Status>;

// `final` is an ordinary identifier here: C++ gives it a meaning only after a class name or a
// virtual function's declarator.
Status final(const QString &name) {
    return {name, true};
}
Status ongoing(const QString &name) {
    return {name, false};
}

// The whole exchange for a single try, in order: one claim, one start, one stop, one release. The
// tests compare it with the recorded calls for equality, so a call missing, doubled or out of
// place fails them.
const QStringList matchCalls{u"Claim()"_s, u"VerifyStart(any)"_s, u"VerifyStop()"_s,
                             u"Release()"_s};

// How the reader is set up before a request.
enum class Reader { none, noFinger, enrolled, claimedElsewhere };

// A request under way, with what it reported.
struct Verification {
    QFuture<bool> future;
    // Shared with the onPrompt callback, which goes on appending after verify() has returned;
    // copies of a Verification see the same list.
    std::shared_ptr<QList<Prompt>> prompts = std::make_shared<QList<Prompt>>();
};

// Starts a request and returns without waiting. Later steps need the event loop, which the QTRY_
// macros of the callers run.
Verification verify(UserVerification &backend) {
    Verification verification;
    UserVerificationRequest request;
    request.reason = u"Odblokuj Quenvo Auth"_s;
    // The callback holds the shared pointer by value: a reference to the local `verification`
    // could dangle once this function has returned.
    request.onPrompt = [prompts = verification.prompts](Prompt prompt) { prompts->append(prompt); };
    verification.future = backend.authenticate(request);
    return verification;
}

// The future's answer once it has finished, false when it was cancelled.
bool answerOf(const QFuture<bool> &future) {
    // The order matters: result() is asked for only when there is a result, as a finished future
    // may hold none. A future still running and without a result also gives false, so callers wait
    // for isFinished() first.
    return !future.isCanceled() && future.resultCount() > 0 && future.result();
}

} // namespace

// These let the types travel through QTest's data columns. The macro specialises a template of
// Qt's, so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Script)
Q_DECLARE_METATYPE(Reader)
Q_DECLARE_METATYPE(UserVerificationPrompt)

class TestFprintdVerification : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        const QByteArray address = _daemon.start();
        QVERIFY2(!address.isEmpty(), "dbus-daemon did not start");
        // For the fake, and for the registered backend's system bus: before its first use, as
        // Qt keeps the connection it has made.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
        // A named connection of the test's own, apart from the one QDBusConnection::systemBus()
        // gives. It is created here and not with the object because the address is known only once
        // the daemon runs.
        _bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QString::fromUtf8(address), u"test-system"_s));
        QVERIFY(_bus->isConnected());
    }

    // QTest runs this before each test function and each data row. The fake's process is kept from
    // one to the next and only reset; after a test that stopped it, it is started again.
    void init() {
        _startFake();
        QVERIFY(_mock(u"Reset"_s).type() == QDBusMessage::ReplyMessage);
    }

    // The fake is stopped first, while _bus can still be asked whether its name has gone. The
    // handle is dropped before disconnectFromBus(), as a connection stays open while a copy of it
    // exists, and the daemon goes last.
    void cleanupTestCase() {
        _stopFake();
        _bus.reset();
        QDBusConnection::disconnectFromBus(u"test-system"_s);
        QVERIFY(_daemon.stop());
    }

    // Takes the way through the registry instead of constructing the backend: registered under the
    // plugin name, then found by its interface. This backend is not handed *_bus, so it relies on
    // the address set in initTestCase().
    void theRegistrationPublishesTheFingerprintBackend() {
        _setUp(Reader::enrolled);
        quenvo::platform::PluginRegistry plugins;
        auto registrar = plugins.registrarFor(QString(UserVerification::pluginName));
        quenvo::platform::registerUserVerification(registrar);
        const std::shared_ptr<UserVerification> backend = plugins.find<UserVerification>();
        QVERIFY(backend);
        QCOMPARE(backend->label(), u"Odcisk palca"_s);
        const QFuture<bool> available = backend->isAvailable();
        QTRY_VERIFY(available.isFinished());
        QVERIFY(answerOf(available));
    }

    void availability_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<bool>("expected");
        QTest::newRow("no reader") << Reader::none << false;
        QTest::newRow("no finger enrolled") << Reader::noFinger << false;
        QTest::newRow("a finger enrolled") << Reader::enrolled << true;
        // Only the question is asked: whoever holds the reader does not matter here.
        QTest::newRow("reader claimed elsewhere") << Reader::claimedElsewhere << true;
    }
    // isAvailable() answers through a future, so the test runs the event loop until it has
    // finished and then compares the answer.
    void availability() {
        QFETCH(Reader, reader);
        QFETCH(bool, expected);
        _setUp(reader);
        FprintdVerification backend(*_bus);
        const QFuture<bool> available = backend.isAvailable();
        QTRY_VERIFY(available.isFinished());
        QCOMPARE(answerOf(available), expected);
    }

    // A fprintd that has the name but never answers: the question gives up after its timeout.
    void aFprintdThatDoesNotAnswerIsNotAvailable() {
        _setUp(Reader::enrolled);
        FprintdVerification backend(*_bus);
        // A process stopped by SIGSTOP keeps its socket and so its bus name, but handles no
        // message; the call therefore gets neither a reply nor an error from the bus.
        const pid_t fake = pid_t(_fake.processId());
        ::kill(fake, SIGSTOP);
        // Also resumes the fake when a check below leaves the function early; otherwise the Reset
        // in the next init() would go unanswered. Declared after the backend, it runs before the
        // backend's destructor.
        const auto resume = qScopeGuard([fake] { ::kill(fake, SIGCONT); });
        const QFuture<bool> available = backend.isAvailable();
        // Longer than the five seconds QTRY_VERIFY allows, so that the backend's own timeout has
        // room to pass.
        QTRY_VERIFY_WITH_TIMEOUT(available.isFinished(), 10'000);
        QVERIFY(!answerOf(available));
    }

    // `early`: each status reaches the backend before the reply to its VerifyStart.
    void verification_data() {
        // One row holds one script for each VerifyStart expected, and the prompts and calls that
        // must come of them, both in exact order.
        QTest::addColumn<bool>("early");
        QTest::addColumn<QList<Script>>("scripts");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<QList<Prompt>>("prompts");
        QTest::addColumn<QStringList>("calls");
        const Script match{final(u"verify-match"_s)};
        const Script noMatch{final(u"verify-no-match"_s)};
        // Between two tries the reader stays claimed: the first verification is stopped before the
        // next one starts, and the release comes once, at the end.
        const QStringList twoTries{u"Claim()"_s,          u"VerifyStart(any)"_s, u"VerifyStop()"_s,
                                   u"VerifyStart(any)"_s, u"VerifyStop()"_s,     u"Release()"_s};

        QTest::newRow("match") << false << QList<Script>{match} << true
                               << QList<Prompt>{Prompt::placeFinger} << matchCalls;
        // The outer braces hold one script of five statuses. The four that are not final add a
        // prompt each, so there are 1 + 4 prompts, yet all belong to the same VerifyStart and the
        // calls are those of a plain match.
        QTest::newRow("each retry, then a match")
            << false
            << QList<Script>{{ongoing(u"verify-retry-scan"_s), ongoing(u"verify-swipe-too-short"_s),
                              ongoing(u"verify-finger-not-centered"_s),
                              ongoing(u"verify-remove-and-retry"_s), final(u"verify-match"_s)}}
            << true
            << QList<Prompt>{Prompt::placeFinger, Prompt::retryScan, Prompt::swipeTooShort,
                             Prompt::fingerNotCentered, Prompt::removeAndRetry}
            << matchCalls;
        // The second try is announced by noMatch alone; placeFinger is not reported again.
        QTest::newRow("no match, then a match on the next try")
            << false << QList<Script>{noMatch, match} << true
            << QList<Prompt>{Prompt::placeFinger, Prompt::noMatch} << twoTries;
        // Three tries are the limit. The first two failures prompt for another try, while the
        // third ends the request with false and no prompt: three starts and three stops, but two
        // noMatch prompts.
        QTest::newRow("no match three times")
            << false << QList<Script>{noMatch, noMatch, noMatch} << false
            << QList<Prompt>{Prompt::placeFinger, Prompt::noMatch, Prompt::noMatch}
            << QStringList{u"Claim()"_s,          u"VerifyStart(any)"_s, u"VerifyStop()"_s,
                           u"VerifyStart(any)"_s, u"VerifyStop()"_s,     u"VerifyStart(any)"_s,
                           u"VerifyStop()"_s,     u"Release()"_s};
        // fprintd: nothing more is to be done with a reader that has gone, but the claim is
        // given back.
        QTest::newRow("reader disconnected")
            << false << QList<Script>{{final(u"verify-disconnected"_s)}} << false
            << QList<Prompt>{Prompt::placeFinger}
            << QStringList{u"Claim()"_s, u"VerifyStart(any)"_s, u"Release()"_s};
        // Unlike a disconnected reader, one that reports an error is still stopped before it is
        // released, and the request is not tried again.
        QTest::newRow("unknown error") << false << QList<Script>{{final(u"verify-unknown-error"_s)}}
                                       << false << QList<Prompt>{Prompt::placeFinger} << matchCalls;
        // A status the backend does not know, and that is not final, gives no prompt and does not
        // end the wait for the match behind it.
        QTest::newRow("a status of a later fprintd, then a match")
            << false
            << QList<Script>{{ongoing(u"verify-something-new"_s), final(u"verify-match"_s)}} << true
            << QList<Prompt>{Prompt::placeFinger} << matchCalls;
        // The signal overtakes the reply that would tell the backend its VerifyStart succeeded. It
        // must not be lost, and the outcome must equal that of the "match" row, with placeFinger
        // still reported.
        QTest::newRow("a match before the reply")
            << true << QList<Script>{match} << true << QList<Prompt>{Prompt::placeFinger}
            << matchCalls;
        // Both VerifyStarts are overtaken here. placeFinger still has to come before the prompts
        // for the statuses that arrived early.
        QTest::newRow("a retry and no match before the reply, then a match")
            << true
            << QList<Script>{{ongoing(u"verify-retry-scan"_s), final(u"verify-no-match"_s)}, match}
            << true << QList<Prompt>{Prompt::placeFinger, Prompt::retryScan, Prompt::noMatch}
            << twoTries;
        // Early or not, a disconnected reader gets no VerifyStop, only the Release.
        QTest::newRow("disconnected before the reply")
            << true << QList<Script>{{final(u"verify-disconnected"_s)}} << false
            << QList<Prompt>{Prompt::placeFinger}
            << QStringList{u"Claim()"_s, u"VerifyStart(any)"_s, u"Release()"_s};
    }
    void verification() {
        QFETCH(bool, early);
        QFETCH(QList<Script>, scripts);
        QFETCH(bool, expected);
        QFETCH(QList<Prompt>, prompts);
        QFETCH(QStringList, calls);
        _setUp(Reader::enrolled);
        // Scripts are queued before the request starts, in the order in which the VerifyStarts
        // will use them up.
        for (const Script &script : scripts)
            _script(script);
        QCOMPARE(_mock(u"ReportBeforeReplying"_s, {early}).type(), QDBusMessage::ReplyMessage);
        FprintdVerification backend(*_bus);
        const Verification verification = verify(backend);
        QTRY_VERIFY(verification.future.isFinished());
        QCOMPARE(answerOf(verification.future), expected);
        QCOMPARE(*verification.prompts, prompts);
        // The backend sends over the same connection as the test, and D-Bus keeps the order
        // between two peers, so a Release sent before this question is already in the record.
        QCOMPARE(_deviceCalls(), calls);
        _verifyReleased();
    }

    // fprintd's refusals: each is a plain no, without a prompt, and leaves the reader free.
    void refusals_data() {
        QTest::addColumn<Reader>("reader");
        QTest::addColumn<QStringList>("calls");
        // The claim succeeds and VerifyStart is refused: nothing runs that could be stopped, but
        // the claim has to be given back.
        QTest::newRow("no finger enrolled")
            << Reader::noFinger << QStringList{u"Claim()"_s, u"VerifyStart(any)"_s, u"Release()"_s};
        // After a refused Claim there is nothing of the backend's own to release, so no call may
        // follow.
        QTest::newRow("reader claimed elsewhere")
            << Reader::claimedElsewhere << QStringList{u"Claim()"_s};
        QTest::newRow("no reader") << Reader::none << QStringList();
    }
    void refusals() {
        QFETCH(Reader, reader);
        QFETCH(QStringList, calls);
        _setUp(reader);
        FprintdVerification backend(*_bus);
        const Verification verification = verify(backend);
        QTRY_VERIFY(verification.future.isFinished());
        QVERIFY(!answerOf(verification.future));
        QVERIFY(verification.prompts->isEmpty());
        // Without a device there is no record of calls to compare.
        if (reader == Reader::none) return;
        QCOMPARE(_deviceCalls(), calls);
        // With the reader claimed elsewhere, the claim is not the backend's to give back, so the
        // reader's state would say nothing about it.
        if (reader != Reader::claimedElsewhere) _verifyReleased();
    }

    // The application cancels when the user does and when its prompt goes away (the
    // application locks): at once, once the reader is claimed, or while the reader waits for
    // a finger that no status ever reports.
    void cancelling_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("at once") << u"at once"_s;
        QTest::newRow("once the reader is claimed") << u"claimed"_s;
        QTest::newRow("while the reader waits") << u"waiting"_s;
    }
    void cancelling() {
        QFETCH(QString, when);
        _setUp(Reader::enrolled);
        FprintdVerification backend(*_bus);
        // Not const, unlike in the other tests, because cancel() changes the future.
        Verification verification = verify(backend);
        // Asks the fake again and again while the event loop lets the backend get on, and so
        // cancels somewhere after the claim. For "at once" neither wait applies, and cancel()
        // follows verify() with no event loop in between.
        if (when == u"claimed"_s) QTRY_VERIFY(_deviceState().first);
        if (when == u"waiting"_s) QTRY_VERIFY(!verification.prompts->isEmpty());
        verification.future.cancel();
        // cancel() only marks the future as cancelled; finishing it is left to the backend, and
        // that is what is waited for.
        QTRY_VERIFY(verification.future.isFinished());
        QVERIFY(!answerOf(verification.future));
        _verifyReleased();
        // Only here is the point of cancelling fixed well enough to foretell the calls. The reader
        // is waiting, so it must be stopped and then released.
        if (when == u"waiting"_s) {
            QCOMPARE(_deviceCalls(), matchCalls);
            QCOMPARE(*verification.prompts, QList<Prompt>{Prompt::placeFinger});
        }
        if (when == u"at once"_s) QVERIFY(verification.prompts->isEmpty());
    }

    // As when the application quits while the reader waits: released before the backend
    // has gone, without the event loop.
    void theBackendGoingReleasesTheReader() {
        _setUp(Reader::enrolled);
        // Held by pointer so that it can be destroyed in the middle of a verification.
        auto backend = std::make_unique<FprintdVerification>(*_bus);
        const Verification verification = verify(*backend);
        QTRY_VERIFY(!verification.prompts->isEmpty());
        backend.reset();
        // QVERIFY and not QTRY_VERIFY: the destructor itself must have finished the future, as no
        // event loop runs between the two lines.
        QVERIFY(verification.future.isFinished());
        QVERIFY(!answerOf(verification.future));
        _verifyReleased();
        QCOMPARE(_deviceCalls(), matchCalls);
    }

    // Each request claims the reader afresh: one that follows a finished one finds it free.
    void requestsFollowOneAnother() {
        _setUp(Reader::enrolled);
        // The first request uses up three scripts, its limit of tries, and fails; the fourth is
        // left for the second request. With any other number of tries the second would meet the
        // wrong script.
        _script({final(u"verify-no-match"_s)});
        _script({final(u"verify-no-match"_s)});
        _script({final(u"verify-no-match"_s)});
        _script({final(u"verify-match"_s)});
        FprintdVerification backend(*_bus);
        const Verification first = verify(backend);
        QTRY_VERIFY(first.future.isFinished());
        QVERIFY(!answerOf(first.future));
        const Verification second = verify(backend);
        QTRY_VERIFY(second.future.isFinished());
        QVERIFY(answerOf(second.future));
        _verifyReleased();
    }

    void fprintdLeavingTheBusEndsTheVerification() {
        _setUp(Reader::enrolled);
        FprintdVerification backend(*_bus);
        const Verification verification = verify(backend);
        QTRY_VERIFY(!verification.prompts->isEmpty());
        // No script was queued, so the verification is still waiting when the fake ends. Nobody is
        // left to ask about the claim, and the next init() starts the fake again.
        _stopFake();
        QTRY_VERIFY(verification.future.isFinished());
        QVERIFY(!answerOf(verification.future));
    }

    void withoutSystemBusOrFprintdNothingIsAvailable() {
        // No socket exists at this path, so the connection is never established. The answer must
        // be there at once, without an event loop.
        FprintdVerification noBus(
            QDBusConnection::connectToBus(u"unix:path=/nonexistent"_s, u"no-bus"_s));
        QVERIFY(noBus.isAvailable().isFinished());
        QVERIFY(!answerOf(noBus.isAvailable()));
        QDBusConnection::disconnectFromBus(u"no-bus"_s);

        // From here on the bus works, but nobody owns fprintd's name: both the question and a
        // whole request must end in a plain no, without a prompt.
        _stopFake();
        FprintdVerification backend(*_bus);
        const QFuture<bool> available = backend.isAvailable();
        QTRY_VERIFY(available.isFinished());
        QVERIFY(!answerOf(available));
        const Verification verification = verify(backend);
        QTRY_VERIFY(verification.future.isFinished());
        QVERIFY(!answerOf(verification.future));
        QVERIFY(verification.prompts->isEmpty());
    }

private:
    // Does nothing while the fake runs, so init() can call it each time. A failing check in a
    // helper like this leaves only the helper, but still marks the test as failed.
    void _startFake() {
        if (_fake.state() == QProcess::Running) return;
        _fake.setProgram(u"/usr/bin/python3"_s);
        _fake.setArguments({u"-m"_s, u"dbusmock"_s, u"--template"_s,
                            QStringLiteral(QUENVO_FAKE_FPRINTD), u"--logfile"_s,
                            QProcess::nullDevice()});
        // What Python writes to stderr reaches the test's own output, so a broken fake shows its
        // traceback; stdout is thrown away.
        _fake.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        _fake.setStandardOutputFile(QProcess::nullDevice());
        _fake.start();
        QVERIFY2(_fake.waitForStarted(), "python3 is missing");
        // A started process is not yet a ready one: Python has to load dbusmock and the template
        // before the name appears.
        QTRY_VERIFY2_WITH_TIMEOUT(_bus->interface()->isServiceRegistered(fprintd),
                                  "the fake fprintd did not come up (python3-dbusmock?)", 20'000);
    }

    void _stopFake() {
        if (_fake.state() != QProcess::Running) return;
        _fake.terminate();
        QVERIFY(_fake.waitForFinished(10'000));
        // The bus drops the name a little after the process has ended; without this wait a test
        // could still find the old owner.
        QTRY_VERIFY(!_bus->interface()->isServiceRegistered(fprintd));
    }

    // Calls the control interface that dbusmock adds to the fake's manager object. The call blocks
    // without running the event loop, so the backend makes no progress meanwhile. A failure comes
    // back as an error message, not as an exception, hence the checks of type() in the callers.
    QDBusMessage _mock(const QString &method, const QVariantList &arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            fprintd, u"/net/reactivated/Fprint/Manager"_s, u"org.freedesktop.DBus.Mock"_s, method);
        call.setArguments(arguments);
        return _bus->call(call);
    }

    void _setUp(Reader reader) {
        if (reader == Reader::none) return;
        const QStringList fingers =
            reader == Reader::noFinger ? QStringList() : QStringList{finger};
        // The braces make the whole list a single argument, an array of strings, which is empty
        // when no finger is enrolled.
        QCOMPARE(_mock(u"AddDevice"_s, {fingers}).type(), QDBusMessage::ReplyMessage);
        if (reader == Reader::claimedElsewhere)
            QCOMPARE(_mock(u"SetClaimedElsewhere"_s, {true}).type(), QDBusMessage::ReplyMessage);
    }

    // Sends the statuses as two parallel arrays, in which equal positions belong together:
    // {retry-scan, no-match} becomes two names with false and true.
    void _script(const Script &script) {
        QStringList names;
        QList<bool> dones;
        for (const Status &status : script) {
            names.append(status.name);
            dones.append(status.done);
        }
        // QList<bool> has no QVariant constructor of its own, so it is wrapped with fromValue().
        const QDBusMessage reply = _mock(u"ScriptVerify"_s, {names, QVariant::fromValue(dones)});
        QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    }

    QStringList _deviceCalls() {
        return _mock(u"DeviceCalls"_s).arguments().value(0).toStringList();
    }

    // Claimed, verifying.
    std::pair<bool, bool> _deviceState() {
        const QList<QVariant> state = _mock(u"DeviceState"_s).arguments();
        return {state.value(0).toBool(), state.value(1).toBool()};
    }

    // Both flags have to be down: a reader released in the books but still verifying would be as
    // unusable to others as one still claimed.
    void _verifyReleased() {
        const auto [claimed, verifying] = _deviceState();
        QVERIFY2(!claimed, "the reader is still claimed");
        QVERIFY2(!verifying, "the reader still verifies");
    }

    // Declared first and so destroyed last, after the connection and the fake that use it.
    quenvo::test::PrivateBus _daemon;
    QProcess _fake;
    std::unique_ptr<QDBusConnection> _bus;
};

// An application without a GUI suffices: the tests need an event loop for D-Bus replies and
// signals, but no display.
QTEST_GUILESS_MAIN(TestFprintdVerification)
#include "test_fprintd_verification.moc"
