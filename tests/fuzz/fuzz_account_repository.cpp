#include "core/errors.h"
#include "data/account_repository.h"
#include "fuzz_support.h"
#include "support/memory_key_value_store.h"
#include "support/run_task.h"

#include <QCoreApplication>

using namespace quenvo;
using quenvo::test::MemoryKeyValueStore;
using quenvo::test::runTask;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    MemoryKeyValueStore store;
    const QString stored = fuzz::text(data, size);
    store.entries.insert(StoreKeys::accounts, stored);
    AccountRepository repository(store);
    try {
        runTask(repository.load());
    } catch (const Error &) {
        fuzz::require(!repository.loaded() && repository.accounts().isEmpty(),
                      "a refused list leaves the repository unloaded");
        fuzz::require(store.entries.value(StoreKeys::accounts) == stored,
                      "a refused list is not touched");
        return 0;
    }
    fuzz::require(repository.loaded(), "loaded after a load");
    const QList<OtpAccount> loaded = repository.accounts();
    if (loaded.isEmpty()) return 0;

    // A list that loads must also be written back and read again unchanged. Removing an
    // identifier it does not hold saves it as it is (update would merge equal identifiers).
    runTask(repository.remove(OtpAccount::newId()));
    AccountRepository again(store);
    runTask(again.load());
    fuzz::require(again.accounts() == loaded, "what was loaded is stored and loaded again");
    return 0;
}
