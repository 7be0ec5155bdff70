/*
 * Checks that a plug-in registry hands out implementations by interface type and refuses those
 * that do not belong to the registrar's name. Publishing goes through a registrar bound to one
 * name, while lookups go to the registry itself. The small implementations below exist only to be
 * published and found again.
 */
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/protected_storage.h"

#include <QTest>

#include <stdexcept>

using namespace Qt::StringLiterals;
using quenvo::platform::PluginRegistry;
using quenvo::platform::ProtectedStorage;

namespace {

class NullStorage : public ProtectedStorage {
public:
    // A default-constructed future holds no result, so these objects can be published and
    // compared, but a test must not read a value from them.
    QFuture<std::optional<QString>> read(const QString &) override { return {}; }
    QFuture<void> write(const QString &, const QString &) override { return {}; }
    QFuture<void> remove(const QString &) override { return {}; }
    QFuture<void> deleteAll() override { return {}; }
};

// A second plug-in interface, registered the same way.
class Verification {
public:
    // Must equal the name given to registrarFor, otherwise publish throws std::invalid_argument.
    static constexpr QLatin1StringView pluginName{"user_verification"};
    virtual ~Verification() = default;
    virtual bool isAvailable() const = 0;
};

class AlwaysAvailable : public Verification {
public:
    bool isAvailable() const override { return true; }
};

} // namespace

class TestPluginRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachPluginUnderItsOwnName() {
        PluginRegistry plugins;
        QVERIFY(!plugins.find<ProtectedStorage>());
        const auto storage = std::make_shared<NullStorage>();
        auto storageRegistrar = plugins.registrarFor(u"secure_storage"_s);
        QCOMPARE(storageRegistrar.pluginName(), u"secure_storage"_s);
        storageRegistrar.publish<ProtectedStorage>(storage);
        QVERIFY(!plugins.find<Verification>());
        plugins.registrarFor(u"user_verification"_s)
            .publish<Verification>(std::make_shared<AlwaysAvailable>());
        // Comparing addresses shows that the registry returns the published object itself and that
        // the second publication did not replace it.
        QCOMPARE(plugins.find<ProtectedStorage>().get(), storage.get());
        QVERIFY(plugins.find<Verification>()->isAvailable());
    }

    void aRegistrarPublishesOnlyItsOwnPlugin() {
        PluginRegistry plugins;
        auto registrar = plugins.registrarFor(u"user_verification"_s);
        // The interface belongs to secure_storage, so a registrar for user_verification refuses
        // it. The lookups at the end show that a refused call leaves nothing behind.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, registrar.publish<ProtectedStorage>(
                                                            std::make_shared<NullStorage>()));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, registrar.publish<Verification>(nullptr));
        QVERIFY(!plugins.find<ProtectedStorage>());
        QVERIFY(!plugins.find<Verification>());
    }

    void theEngineCarriesTheRegistry() {
        PluginRegistry plugins;
        QObject engine;
        // An engine without a registry gives null, not an error.
        QCOMPARE(PluginRegistry::attachedTo(engine), nullptr);
        plugins.attachTo(engine);
        QCOMPARE(PluginRegistry::attachedTo(engine), &plugins);
    }
};

QTEST_GUILESS_MAIN(TestPluginRegistry)
#include "test_plugin_registry.moc"
