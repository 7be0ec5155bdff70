#pragma once

#include "core/timer_source.h"
#include "data/account_repository.h"
#include "framework/window_ui_host.h"
#include "services/clipboard_service.h"
#include "support/fake_biometric_auth.h"
#include "support/fake_clipboard.h"
#include "support/memory_key_value_store.h"
#include "theme/theme.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVariantMap>

#include <memory>

namespace quenvo {
class AppLockService;
}

namespace quenvo::test {

// One window like the shell's (host, page stack, notice bar) on an engine that has the
// application module linked in, for showing one screen at a time.
class ScreenHarness {
public:
    // The process must have called ui::prepareApplication().
    ScreenHarness();
    ~ScreenHarness();

    QQmlEngine &engine() { return _engine; }
    QQuickWindow *window() const { return _window; }
    WindowUiHost *host() const;
    Theme *theme();

    // Shows the module's view at `path` ("lock/LockScreen.qml") with `properties`, the host
    // added as "host" when the view has such a property.
    QQuickItem *show(const QString &path, QVariantMap properties = {});
    // Like show(), but on top of what is shown, so that the screen can close itself.
    QQuickItem *pushOnTop(const QString &path, QVariantMap properties = {});
    // A view of the test's own (not of the module) on top, with only `properties`.
    QQuickItem *pushOnTop(const QUrl &url, const QVariantMap &properties = {});
    // The harness's own pad preview (PadPreview.qml).
    QQuickItem *showPad(const QVariantMap &properties = {});

private:
    QQuickItem *_push(const QUrl &url, const QVariantMap &properties,
                      const char *function = "showScreen");

    QQmlEngine _engine;
    QQuickWindow *_window = nullptr;
};

// The lock service over an in-memory store and a fake authenticator, in the state a screen
// needs, with the PIN "135790" where one is set.
struct PreviewServices {
    enum class Start { firstStart, locked, unlocked };

    MemoryKeyValueStore store;
    FakeBiometricAuth biometrics;
    std::unique_ptr<AppLockService> service;

    explicit PreviewServices(Start start, bool biometricsOn = false);
    ~PreviewServices();
};

// A loaded account repository over an in-memory store, with a few sample accounts unless
// `empty`, and a clipboard service over a fake clipboard.
struct PreviewAccounts {
    MemoryKeyValueStore store;
    AccountRepository repository{store};
    FakeClipboard systemClipboard;
    QtTimerSource timers;
    ClipboardService clipboard{systemClipboard, timers};

    explicit PreviewAccounts(bool empty = false);
};

inline const QString previewPin = QStringLiteral("135790");

} // namespace quenvo::test
