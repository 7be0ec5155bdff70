#include "platform/plugin_api/plugin_registry.h"
#include "platform/user_verification/user_verification.h"
#include "security/system_biometric_auth.h"
#include "support/run_task.h"

#include <QTest>
#include <QTimer>
#include <QtConcurrentRun>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::SystemBiometricAuth;
using quenvo::platform::UserVerification;
using quenvo::platform::UserVerificationRequest;
using quenvo::test::runTask;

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

QFuture<bool> answer(Answer kind) {
    switch (kind) {
    case Answer::yes:
        return QtFuture::makeReadyFuture(true);
    case Answer::no:
        return QtFuture::makeReadyFuture(false);
    case Answer::yesLater: {
        // Finished by the event loop, after the caller has begun to wait.
        QFutureInterface<bool> promise;
        promise.reportStarted();
        QTimer::singleShot(0, [promise]() mutable {
            promise.reportResult(true);
            promise.reportFinished();
        });
        return promise.future();
    }
    case Answer::yesFromWorker:
        return QtConcurrent::run([] { return true; });
    case Answer::throwsAtOnce:
        throw std::runtime_error("platform refused the call");
    case Answer::futureWithException: {
        QFutureInterface<bool> promise;
        promise.reportStarted();
        promise.reportException(QException());
        promise.reportFinished();
        return promise.future();
    }
    case Answer::workerThrows:
        return QtConcurrent::run([]() -> bool { throw std::runtime_error("no device"); });
    case Answer::cancelled: {
        QFutureInterface<bool> promise;
        promise.reportStarted();
        promise.cancel();
        promise.reportFinished();
        return promise.future();
    }
    case Answer::emptyFuture:
        return QFuture<bool>();
    }
    return {};
}

class ScriptedUserVerification : public UserVerification {
public:
    Answer availability = Answer::yes;
    Answer verification = Answer::yes;
    bool labelThrows = false;
    QString labelText = u"Odcisk palca"_s;
    QList<UserVerificationRequest> requests;

    QFuture<bool> isAvailable() override { return answer(availability); }
    QFuture<bool> authenticate(const UserVerificationRequest &request) override {
        requests.append(request);
        return answer(verification);
    }
    QString label() const override {
        if (labelThrows) throw std::runtime_error("no label");
        return labelText;
    }
};

} // namespace

Q_DECLARE_METATYPE(Answer)

class TestSystemBiometricAuth : public QObject {
    Q_OBJECT

private Q_SLOTS:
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
        QCOMPARE(backend->requests.size(), 1);
        const UserVerificationRequest &request = backend->requests.first();
        QCOMPARE(request.reason, u"Włącz odblokowanie biometrią"_s);
        QVERIFY(!request.showErrorDialogs);
        QVERIFY(request.keepAliveInBackground);
        QVERIFY(request.sensitiveTransaction);
        QVERIFY(!request.biometricOnly);
    }

    void labelIsWindowsHelloWhateverHappens() {
        SystemBiometricAuth withoutPlugin(nullptr);
        QCOMPARE(runTask(withoutPlugin.label()), u"Windows Hello"_s);

        auto backend = std::make_shared<ScriptedUserVerification>();
        backend->availability = Answer::no;
        backend->labelThrows = true;
        SystemBiometricAuth failing(backend);
        QCOMPARE(runTask(failing.label()), u"Windows Hello"_s);

        // A plug-in that names its method otherwise does not change what the screens show.
        auto named = std::make_shared<ScriptedUserVerification>();
        SystemBiometricAuth withOtherName(named);
        QCOMPARE(runTask(withOtherName.label()), u"Windows Hello"_s);
    }

    void withoutPluginNothingIsAvailable() {
        SystemBiometricAuth auth(nullptr);
        QVERIFY(!runTask(auth.isAvailable()));
        QVERIFY(!runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)));
    }

    // The plug-in library as the host registers it; on this platform it has no backend yet.
    void registeredPluginReportsNotAvailable() {
        quenvo::platform::PluginRegistry plugins;
        auto registrar = plugins.registrarFor(u"user_verification"_s);
        quenvo::platform::registerUserVerification(registrar);
        const std::shared_ptr<UserVerification> registered = plugins.find<UserVerification>();
        QVERIFY(registered);
        SystemBiometricAuth auth(registered);
        QVERIFY(!runTask(auth.isAvailable()));
        QVERIFY(!runTask(auth.authenticate(u"Odblokuj Quenvo Auth"_s)));
        QCOMPARE(runTask(auth.label()), u"Windows Hello"_s);
    }
};

QTEST_GUILESS_MAIN(TestSystemBiometricAuth)
#include "test_system_biometric_auth.moc"
