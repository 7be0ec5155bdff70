#pragma once

#include "app.h"
#include "data/account_repository.h"
#include "data/secure_key_value_store.h"
#include "security/system_biometric_auth.h"
#include "services/clipboard_service.h"
#include "services/system_clipboard.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace quenvo {

// The module's entry point, created by the window: builds each service once, over the
// plug-ins the host registered with the engine, and the application object over them. They
// live as long as the entry.
class AppEntry : public QObject {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit AppEntry(QObject *parent = nullptr);
    ~AppEntry() override;

    // Creates the services on the first call and returns the application, not yet started.
    Q_INVOKABLE quenvo::QuenvoAuthApp *create();

private:
    std::unique_ptr<QtTimerSource> _timers;
    std::unique_ptr<SecureKeyValueStore> _store;
    std::unique_ptr<SystemBiometricAuth> _biometricAuth;
    std::unique_ptr<AppLockService> _lockService;
    std::unique_ptr<AccountRepository> _repository;
    std::unique_ptr<GuiClipboard> _systemClipboard;
    std::unique_ptr<ClipboardService> _clipboard;
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<QuenvoAuthApp> _app;
};

} // namespace quenvo
