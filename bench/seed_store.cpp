// Fills the session's real protected store as the application would have: a PIN and a number
// of accounts. For benchmarks only; it refuses to run outside a test keyring.
//
//   quenvo_seed_store <PIN> <number of accounts>
#include "core/json.h"
#include "core/otp_account.h"
#include "data/key_value_store.h"
#include "data/secure_key_value_store.h"
#include "platform/secure_storage/secure_storage.h"
#include "security/pin_hasher.h"
#include "support/run_task.h"

#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

// Registers the platform's secure storage, opens the store on it, then writes a hashed PIN
// followed by a generated account list. Registration comes before the store is built from the
// registry. Exit codes are 2 for wrong use, 1 when an exception stops the work, and 0 once both
// entries are written.
int main(int argc, char *argv[]) {
    QCoreApplication application(argc, argv);
    if (argc != 3 || !std::getenv("QUENVO_TEST_KEYRING_PASSWORD")) {
        std::fputs("usage (inside with-keyring): quenvo_seed_store <PIN> <accounts>\n", stderr);
        return 2;
    }
    const QString pin = QString::fromLocal8Bit(argv[1]);
    // Text that isn't a number becomes 0, which stores an empty list.
    const int count = QByteArray(argv[2]).toInt();

    quenvo::platform::PluginRegistry plugins;
    quenvo::platform::PluginRegistrar registrar =
        plugins.registrarFor(QString(quenvo::platform::ProtectedStorage::pluginName));
    quenvo::platform::registerSecureStorage(registrar);
    quenvo::SecureKeyValueStore store(plugins);

    try {
        const quenvo::PinHash hash = quenvo::test::runTask(
            quenvo::PinHasher(quenvo::PinHasher::defaultIterations).hash(pin));
        // Written before the accounts, so a later failure leaves the PIN in place.
        quenvo::test::runTask(store.write(quenvo::StoreKeys::lockPin,
                                          QString::fromUtf8(quenvo::json::dump(hash.toJson()))));
        quenvo::Json accounts = quenvo::Json::array();
        for (int i = 0; i < count; ++i) {
            QByteArray secret(20, '\0');
            // Secrets are repeatable between runs, unlike the ids: account 2 has 2 * 31 + 3 * 7 =
            // 83 at byte 3. The mask makes them recur after 256 accounts.
            for (int b = 0; b < secret.size(); ++b)
                secret[b] = char((i * 31 + b * 7) & 0xff);
            // Every fifth account, from index 0, is counter-based; the others are time-based.
            const quenvo::OtpAccount account(
                quenvo::OtpAccount::newId(), u"Serwis %1"_s.arg(i), u"konto%1@example.pl"_s.arg(i),
                secret, i % 5 == 0 ? quenvo::OtpType::hotp : quenvo::OtpType::totp,
                quenvo::OtpAlgorithm::sha1, 6, 30, 0);
            accounts.push_back(account.toJson());
        }
        quenvo::test::runTask(store.write(quenvo::StoreKeys::accounts,
                                          QString::fromUtf8(quenvo::json::dump(accounts))));
    } catch (const std::exception &error) {
        std::fprintf(stderr, "quenvo_seed_store: %s\n", error.what());
        return 1;
    }
    return 0;
}
