#pragma once

#include "core/date_time.h"
#include "core/timer_source.h"
#include "framework/app_services.h"
#include "framework/async_callback.h"
#include "framework/ui_host.h"
#include "platform/plugin_api/session_lock_watch.h"
#include "security/app_lock_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quenvo {

class LifecycleMonitor;
class VerificationPrompt;

// The root of the application: decides from the lock state what fills the window, loads the
// account list on unlocking and drops it on locking, locks after 120 seconds without a
// pointer press and after a stay in the background of at least the auto-lock delay, and
// covers the window while the application is not in the foreground.
class QuenvoAuthApp : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The entry point creates the application")
    Q_PROPERTY(quenvo::AsyncCallback *forgotPinAction READ forgotPinAction CONSTANT)
    Q_PROPERTY(quenvo::AsyncCallback *retryLoad READ retryLoad CONSTANT)
    Q_PROPERTY(quenvo::UiHost *host READ host WRITE setHost NOTIFY changed)
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY changed)
    Q_PROPERTY(Route route READ route NOTIFY changed)
    Q_PROPERTY(bool obscured READ obscured NOTIFY changed)
    Q_PROPERTY(QString startError READ startError NOTIFY changed)
    Q_PROPERTY(bool startErrorErasable READ startErrorErasable NOTIFY changed)
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString loadError READ loadError NOTIFY changed)

public:
    // What fills the window.
    enum class Route { splash, setup, lock, main, startFailed };
    Q_ENUM(Route)
    enum class Lifecycle { detached, resumed, inactive, hidden, paused };
    Q_ENUM(Lifecycle)

    static constexpr std::chrono::seconds inactivityDelay{120};

    // The services must outlive the application object. Without `sessionLock` only the window
    // tells the life-cycle.
    explicit QuenvoAuthApp(AppServices &services,
                           std::shared_ptr<platform::SessionLockWatch> sessionLock = nullptr,
                           QObject *parent = nullptr);
    ~QuenvoAuthApp() override;

    AsyncCallback *forgotPinAction() const { return _forgotPinAction; }
    AsyncCallback *retryLoad() const { return _retryLoad; }
    UiHost *host() const { return _host; }
    // Dialogs of the erase confirmation open here; on every change of the lock state the host
    // closes what it shows.
    void setHost(UiHost *host);
    QQuickWindow *window() const { return _window; }
    // Pointer presses and the life-cycle of `window` reach the application from then on, and
    // the screens that the window's engine creates get the application's services.
    void setWindow(QQuickWindow *window);

    Route route() const;
    bool obscured() const { return _obscured; }
    QString startError() const { return _startError.value_or(QString()); }
    // The start failed on a stored PIN that cannot be read; erasing everything is the way out.
    bool startErrorErasable() const { return _startErrorErasable; }
    // A retry or an erase from the start failure is running.
    bool busy() const { return _busy; }
    QString loadError() const { return _loadError.value_or(QString()); }
    bool idleTimerPending() const { return _idleTimer.isActive(); }

    // Listens to the lock service and starts its init without waiting for it.
    Q_INVOKABLE void start();
    Q_INVOKABLE void retryStart();
    // Asks for a confirmation, then erases every stored entry.
    Q_INVOKABLE void eraseClicked();
    void onLifecycle(Lifecycle event);
    void onPointerPress();
    // Shows the prompt of a verification whose platform shows none, over whatever the window
    // shows, until the verification ends. Closed before that, in any way (its cancel button,
    // Escape, a change of the lock state that discards the dialogs), it ends the verification,
    // as does a pause (a locked session, a hidden window).
    void showVerificationPrompt(VerificationPrompt *prompt);

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void changed();

private:
    void _onLockChanged();
    void _resetIdleTimer();
    void _startLoad();
    QCoro::Task<> _load(quint64 unlock);
    QCoro::Task<> _init();
    QCoro::Task<> _forgotPin();
    QCoro::Task<> _eraseAfterConfirmation();
    QCoro::Task<> _promptForVerification(QPointer<VerificationPrompt> prompt);
    void _closeShown();

    AppServices &_services;
    AppLockService &_lockService;
    AccountRepository &_repository;
    ClipboardService &_clipboard;
    TimerSource &_timers;
    Clock _clock;
    std::shared_ptr<platform::SessionLockWatch> _sessionLock;
    QPointer<UiHost> _host;
    QPointer<QQuickWindow> _window;
    std::unique_ptr<LifecycleMonitor> _lifecycle;
    AsyncCallback *_forgotPinAction;
    AsyncCallback *_retryLoad;

    bool _started = false;
    bool _obscured = false;
    std::optional<DateTime> _pausedAt;
    Timer _idleTimer;
    std::optional<AppLockState> _lastState;
    std::optional<QString> _startError;
    bool _startErrorErasable = false;
    bool _busy = false;
    std::optional<QString> _loadError;
    // Raised on every unlock, so that a load finishing after a lock says nothing.
    quint64 _unlocks = 0;
    QList<QPointer<VerificationPrompt>> _verificationPrompts;
};

} // namespace quenvo
