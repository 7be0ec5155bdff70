// The host's registration: every platform plug-in ends up in the registry under its own name.
#include "host/platform_plugins.h"
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/protected_storage.h"
#include "platform/plugin_api/session_lock_watch.h"
#include "platform/plugin_api/user_verification.h"

#include <QTest>

using quenvo::platform::PluginRegistry;

// Works on a fresh local registry and makes one registration call, so the lookups show what
// registerPlatformPlugins alone has put there.
class TestPlatformPlugins : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyPluginIsRegistered() {
        PluginRegistry plugins;
        quenvo::host::registerPlatformPlugins(plugins);
        // Plug-ins are looked up by interface type. QVERIFY leaves the function at the first
        // lookup that finds nothing, so the later ones do not run.
        QVERIFY(plugins.find<quenvo::platform::ProtectedStorage>());
        QVERIFY(plugins.find<quenvo::platform::UserVerification>());
        QVERIFY(plugins.find<quenvo::platform::SessionLockWatch>());
    }
};

QTEST_GUILESS_MAIN(TestPlatformPlugins)
#include "test_platform_plugins.moc"
