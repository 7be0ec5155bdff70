#include "entry.h"

#include "framework/ui_setup.h"
#include "platform/plugin_api/camera_scanner.h"
#include "platform/plugin_api/plugin_registry.h"
#include "platform/plugin_api/session_lock_watch.h"
#include "theme/theme.h"

#include <QGuiApplication>
#include <QQmlEngine>

namespace quenvo {

AppEntry::AppEntry(QObject *parent)
    : QObject(parent) {}

// The application goes first: it listens to the services.
AppEntry::~AppEntry() {
    _app.reset();
}

QuenvoAuthApp *AppEntry::create() {
    if (_app) return _app.get();
    if (auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        ui::prepareLanguageAndFonts(*application);

    QQmlEngine *engine = qmlEngine(this);
    // The window is light or dark as the desktop is, from its first frame on.
    if (engine) {
        if (auto *theme = engine->singletonInstance<Theme *>(qmlTypeId("Quenvo.Ui", 1, 0, "Theme")))
            theme->followDesktop();
    }

    // Without an engine, or without a registry on it, the store fails every operation and
    // user verification is not available; the window then says so. The session's lock then
    // goes unnoticed, and only the window tells the life-cycle.
    const platform::PluginRegistry *found =
        engine ? platform::PluginRegistry::attachedTo(*engine) : nullptr;
    static const platform::PluginRegistry none;
    const platform::PluginRegistry &plugins = found ? *found : none;

    _timers = std::make_unique<QtTimerSource>();
    _store = std::make_unique<SecureKeyValueStore>(plugins);
    _biometricAuth =
        std::make_unique<SystemBiometricAuth>(plugins.find<platform::UserVerification>());
    _lockService = std::make_unique<AppLockService>(*_store, *_biometricAuth);
    _repository = std::make_unique<AccountRepository>(*_store);
    _systemClipboard = std::make_unique<GuiClipboard>();
    _clipboard = std::make_unique<ClipboardService>(*_systemClipboard, *_timers, systemClock());
    _services = std::make_unique<AppServices>(*_repository, *_lockService, *_clipboard, *_timers,
                                              systemClock());
    _services->setCameras(plugins.find<platform::CameraScanner>());
    _app = std::make_unique<QuenvoAuthApp>(*_services, plugins.find<platform::SessionLockWatch>());
    QQmlEngine::setObjectOwnership(_app.get(), QQmlEngine::CppOwnership);
    connect(_biometricAuth.get(), &SystemBiometricAuth::promptStarted, _app.get(),
            &QuenvoAuthApp::showVerificationPrompt);
    return _app.get();
}

} // namespace quenvo
