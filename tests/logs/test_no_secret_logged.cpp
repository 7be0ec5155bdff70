/*
 * Runs the lock, account, backup and transfer code with known secrets while a Qt message handler
 * collects what is logged, then searches the collected text for those secrets. init() empties the
 * list and installs the handler before each test, and cleanup() puts the old one back, so messages
 * do not carry over between tests. Failing calls are part of the flows, since error paths may log
 * too.
 */
#include "core/base32.h"
#include "core/otp_account.h"
#include "core/otp_auth_uri.h"
#include "core/packages.h"
#include "core/sealed_box.h"
#include "data/account_repository.h"
#include "security/app_lock_service.h"
#include "support/fake_biometric_auth.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QDebug>
#include <QLoggingCategory>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace quenvo;
using quenvo::test::FakeBiometricAuth;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;

namespace {

QStringList captured;

// Qt takes a plain function as its message handler, so the list it fills has to be a global. The
// category may be null.
void capture(QtMsgType, const QMessageLogContext &context, const QString &message) {
    captured << QString::fromUtf8(context.category ? context.category : "") + u' ' + message;
}

const QByteArray secret = "no-log-secret-0123456789"_ba;
const QString pin = u"731946"_s;
const QString password = u"hasło-którego-nikt-nie-zna"_s;

// Every form in which a secret could leak: as given, and in the encodings it travels in.
QStringList formsOf(const QByteArray &bytes) {
    return {QString::fromUtf8(bytes), Base32::encode(bytes), QString::fromLatin1(bytes.toHex()),
            QString::fromLatin1(bytes.toBase64())};
}

} // namespace

class TestNoSecretLogged : public QObject {
    Q_OBJECT

    QtMessageHandler previous = nullptr;

    // A failed check returns from this helper alone; the test is marked as failed, but its body
    // goes on.
    void verifyNothingLeaked(const QStringList &secrets) {
        for (const QString &message : std::as_const(captured))
            for (const QString &each : secrets)
                QVERIFY2(!message.contains(each), qPrintable(u"logged: "_s + message));
    }

private Q_SLOTS:
    void init() {
        captured.clear();
        // Debug output of every category is turned on because a message that is filtered out would
        // not reach the handler and could not be checked.
        QLoggingCategory::setFilterRules(u"*.debug=true"_s);
        previous = qInstallMessageHandler(capture);
    }
    void cleanup() {
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules({});
    }

    // What a developer would print while looking into a problem shows no key.
    void debugOutputOfAnAccountHasNoSecret() {
        const OtpAccount account(OtpAccount::newId(), u"Bank"_s, u"jan"_s, secret, OtpType::hotp,
                                 OtpAlgorithm::sha256, 8, 30, 3);
        qDebug() << account;
        qDebug() << QList{account};
        // Shows that both lines were captured and that the first names the account; without this,
        // an empty list would pass the search.
        QCOMPARE(captured.size(), 2);
        QVERIFY(captured.first().contains(u"Bank"_s));
        verifyNothingLeaked(formsOf(secret));
    }

    // The paths that handle every kind of secret, with every logging category switched on.
    void flowsWithSecretsLogNothingSecret() {
        MemoryKeyValueStore store;
        FakeBiometricAuth biometrics;
        AppLockService lock(store, biometrics);
        runTask(lock.init());
        runTask(lock.setPin(pin));
        lock.lock();
        (void)runTask(lock.unlockWithPin(u"000000"_s));
        (void)runTask(lock.unlockWithPin(pin));
        (void)runTask(lock.changePin(pin, u"864209"_s));

        const QString link = u"otpauth://totp/Bank:jan?secret="_s + Base32::encode(secret);
        const OtpAccount account = OtpAuthUri::parse(link);
        AccountRepository repository(store);
        runTask(repository.load());
        runTask(repository.add(account));
        QVERIFY_THROWS_EXCEPTION(DuplicateAccountException, runTask(repository.add(account)));
        // Loading again after unload() covers reading the stored accounts back, not just writing
        // them.
        repository.unload();
        runTask(repository.load());

        const QString backup = runTask(sealBackup(repository.accounts(), password));
        QVERIFY_THROWS_EXCEPTION(DecryptionFailed, runTask(openBackup(backup, password + u"x"_s)));
        QCOMPARE(runTask(openBackup(backup, password)).size(), 1);

        // The code is generated anew on each run, so it joins the search list at run time, both as
        // given and normalised.
        const QString code = generateTransferCode();
        const QString transfer = runTask(sealTransfer(repository.accounts(), code));
        QCOMPARE(runTask(openTransfer(transfer, code)).size(), 1);

        QStringList secrets = formsOf(secret);
        secrets << pin << u"864209"_s << password << code << normalizeTransferCode(code);
        verifyNothingLeaked(secrets);
        // The stored list holds the secret; nothing may have printed what was stored.
        verifyNothingLeaked({store.entries.value(StoreKeys::accounts)});
    }
};

QTEST_GUILESS_MAIN(TestNoSecretLogged)
#include "test_no_secret_logged.moc"
