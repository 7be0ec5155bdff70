/*
 * Turns the lock state, the window's life-cycle steps and pointer presses into what the window
 * shows. start() subscribes to the lock service and runs its init; from then on _onLockChanged()
 * loads the accounts and arms the idle timer on unlocking, and undoes both on leaving that state.
 * The route is computed on demand from _startError and the lock state, so changed() must follow a
 * change of either. Coroutines are launched through startFlow() without being awaited, so those
 * that go on to use members after a co_await test a QPointer to the application first.
 */
#include "app.h"

#include "data/account_repository.h"
#include "data/secure_key_value_store.h"
#include "framework/start_flow.h"
#include "lifecycle_monitor.h"
#include "security/verification_prompt.h"
#include "services/clipboard_service.h"

#include <QEvent>
#include <QQmlEngine>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

QString startFailureText(const std::exception &error) {
    if (const auto *storage = dynamic_cast<const StorageError *>(&error)) return storage->message();
    if (const auto *format = dynamic_cast<const FormatError *>(&error)) return format->message();
    return u"Nie udało się odczytać ustawień aplikacji z magazynu haseł systemu."_s;
}

QString loadFailureText(const std::exception &error) {
    // Anything other than a StorageError is worded as damaged data, whatever its type.
    if (const auto *storage = dynamic_cast<const StorageError *>(&error))
        return u"Nie udało się wczytać kont. "_s + storage->message();
    return u"Nie udało się wczytać kont: zapisane dane są uszkodzone."_s;
}

// Also on the terminal, for a start where nobody looks at the window or none can be seen. The
// sentences name what failed, never a stored value.
void reportStartFailure(const QString &reason) {
    const QByteArray line = (u"Nie udało się uruchomić Quenvo Auth: "_s + reason + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, std::size_t(line.size()), stderr);
    std::fflush(stderr);
}

} // namespace

// Both callbacks are children of this object, so their captured `this` stays valid for as long as
// they exist. The retry reads _unlocks when it runs, not here, and so belongs to the unlock then
// current.
QuenvoAuthApp::QuenvoAuthApp(AppServices &services,
                             std::shared_ptr<platform::SessionLockWatch> sessionLock,
                             QObject *parent)
    : QObject(parent)
    , _services(services)
    , _lockService(services.lockService())
    , _repository(services.repository())
    , _clipboard(services.clipboard())
    , _timers(services.timers())
    , _clock(services.clock())
    , _sessionLock(std::move(sessionLock))
    , _forgotPinAction(new FunctionCallback([this] { return _forgotPin(); }, this))
    , _retryLoad(new FunctionCallback([this] { return _load(_unlocks); }, this)) {}

// The services outlive this object, so the subscription and the timer that captures `this` are
// ended here. The window may already be gone, in which case the QPointer is null.
QuenvoAuthApp::~QuenvoAuthApp() {
    if (_window) _window->removeEventFilter(this);
    _lifecycle.reset();
    disconnect(&_lockService, nullptr, this, nullptr);
    _idleTimer.cancel();
}

void QuenvoAuthApp::setHost(UiHost *host) {
    if (_host == host) return;
    _host = host;
    Q_EMIT changed();
}

void QuenvoAuthApp::setWindow(QQuickWindow *window) {
    if (_window == window) return;
    // The old window lets go before the new one is taken, so its presses and steps no longer
    // arrive. A null window leaves no monitor at all.
    if (_window) _window->removeEventFilter(this);
    _lifecycle.reset();
    _window = window;
    if (window) {
        if (QQmlEngine *engine = qmlEngine(window)) AppServices::provide(*engine, _services);
        // Before delivery to the items, so that a press on any control counts.
        window->installEventFilter(this);
        _lifecycle = std::make_unique<LifecycleMonitor>(*window, _sessionLock);
        connect(_lifecycle.get(), &LifecycleMonitor::stepped, this,
                [this](LifecycleMonitor::Level level) {
                    // Mapped by name because the enums number differently: resumed is 0 in Level
                    // but 1 in Lifecycle, where detached comes first, so a cast would be off by
                    // one.
                    switch (level) {
                    case LifecycleMonitor::Level::resumed:
                        onLifecycle(Lifecycle::resumed);
                        break;
                    case LifecycleMonitor::Level::inactive:
                        onLifecycle(Lifecycle::inactive);
                        break;
                    case LifecycleMonitor::Level::hidden:
                        onLifecycle(Lifecycle::hidden);
                        break;
                    case LifecycleMonitor::Level::paused:
                        onLifecycle(Lifecycle::paused);
                        break;
                    }
                });
    }
    Q_EMIT changed();
}

QuenvoAuthApp::Route QuenvoAuthApp::route() const {
    // A start error wins over whatever state the lock service is in.
    if (_startError) return Route::startFailed;
    switch (_lockService.state()) {
    case AppLockState::loading:
        return Route::splash;
    case AppLockState::needsSetup:
        return Route::setup;
    case AppLockState::locked:
        return Route::lock;
    case AppLockState::unlocked:
        return Route::main;
    }
    return Route::splash;
}

void QuenvoAuthApp::start() {
    if (_started) return;
    _started = true;
    // Connected before init runs, so that the changes init makes are seen. The _started guard
    // keeps a second call from connecting twice, which would handle each change twice.
    connect(&_lockService, &AppLockService::changed, this, &QuenvoAuthApp::_onLockChanged);
    startFlow(_init());
}

void QuenvoAuthApp::retryStart() {
    if (!_started || _busy || !_startError) return;
    // Cleared before the new attempt, so a second click finds no error and returns.
    _startError.reset();
    _startErrorErasable = false;
    Q_EMIT changed();
    startFlow(_init());
}

QCoro::Task<> QuenvoAuthApp::_init() {
    QPointer<QuenvoAuthApp> self(this);
    std::optional<QString> failure;
    bool erasable = false;
    try {
        co_await _lockService.init();
    } catch (const FormatError &error) {
        // Only a FormatError offers erasing. Its handler must stand before the general one, which
        // would otherwise catch it if it derives from std::exception.
        failure = error.message();
        erasable = true;
    } catch (const std::exception &error) {
        failure = startFailureText(error);
    }
    if (!self || !failure) co_return;
    _startError = failure;
    _startErrorErasable = erasable;
    reportStartFailure(*failure);
    Q_EMIT changed();
}

void QuenvoAuthApp::eraseClicked() {
    if (_busy) return;
    startFlow(_eraseAfterConfirmation());
}

QCoro::Task<> QuenvoAuthApp::_eraseAfterConfirmation() {
    QPointer<QuenvoAuthApp> self(this);
    ConfirmOptions options{
        .title = u"Usunąć wszystkie dane?"_s,
        .text = u"Zapisanego kodu PIN nie da się odczytać. Wszystkie konta i ustawienia "
                u"zostaną trwale usunięte z tego urządzenia. Tej operacji nie można cofnąć."_s,
        .cancelText = u"Anuluj"_s,
        .confirmText = u"Usuń wszystko"_s,
        .destructive = true,
    };
    const ScreenContext context(this, _host);
    const bool confirmed = co_await confirm(context, options);
    // _busy is set only after the confirmation, so two clicks can open two flows. The one
    // confirmed second stops here while the first is still erasing.
    if (!self || !confirmed || _busy) co_return;
    _busy = true;
    Q_EMIT changed();
    std::optional<QString> failure;
    try {
        co_await _forgotPin();
    } catch (const std::exception &error) {
        failure = startFailureText(error);
    }
    if (!self) co_return;
    _busy = false;
    if (failure) {
        // _startErrorErasable keeps its value, so a failed erase that was on offer can be tried
        // again.
        _startError = failure;
        reportStartFailure(*failure);
    } else {
        _startError.reset();
        _startErrorErasable = false;
    }
    Q_EMIT changed();
}

// Exceptions pass to the caller: the erase flow turns them into a start error, while
// forgotPinAction hands them to its callback.
QCoro::Task<> QuenvoAuthApp::_forgotPin() {
    _repository.unload();
    co_await _lockService.resetEverything();
}

void QuenvoAuthApp::showVerificationPrompt(VerificationPrompt *prompt) {
    // Drops the entries whose prompt has been destroyed, since their QPointers have become null.
    _verificationPrompts.removeAll(nullptr);
    _verificationPrompts.append(prompt);
    startFlow(_promptForVerification(prompt));
}

// The QPointer is held by value because the prompt may be destroyed while the dialog is open.
// After the wait only the prompt is used, not this object, so no check of `this` is needed.
QCoro::Task<> QuenvoAuthApp::_promptForVerification(QPointer<VerificationPrompt> prompt) {
    VerificationPrompt *shown = prompt.data();
    if (!shown || !shown->active()) co_return;
    const ScreenContext context(this, _host);
    QVariantMap properties{{u"prompt"_s, QVariant::fromValue<QObject *>(shown)}};
    co_await showDialog(context, Component::fingerprintDialog, std::move(properties),
                        /*dismissible=*/false);
    // A verification that nobody can see any more must not keep the reader waiting.
    if (VerificationPrompt *remaining = prompt.data()) remaining->cancel();
}

void QuenvoAuthApp::_onLockChanged() {
    const AppLockState state = _lockService.state();
    // The signal may come without a new state; then only changed() is passed on.
    if (state != _lastState) {
        if (state == AppLockState::unlocked) {
            ++_unlocks;
            _startLoad();
            _resetIdleTimer();
        } else {
            _idleTimer.cancel();
            if (_repository.loaded()) _repository.unload();
            _loadError.reset();
        }
        // The first state reported has no predecessor, so nothing is closed for it.
        if (_lastState) _closeShown();
        _lastState = state;
    }
    Q_EMIT changed();
}

void QuenvoAuthApp::_closeShown() {
    if (UiHost *host = _host) host->closeAll();
}

void QuenvoAuthApp::_startLoad() {
    startFlow(_load(_unlocks));
}

// `unlock` ties the result to one unlocking. If load 1 fails after a lock and a new unlock,
// _unlocks is 2, and its error is dropped rather than shown over load 2.
QCoro::Task<> QuenvoAuthApp::_load(quint64 unlock) {
    if (_lockService.state() != AppLockState::unlocked || _repository.loaded()) co_return;
    QPointer<QuenvoAuthApp> self(this);
    if (_loadError) {
        _loadError.reset();
        Q_EMIT changed();
    }
    std::optional<QString> failure;
    try {
        co_await _repository.load();
    } catch (const std::exception &error) {
        failure = loadFailureText(error);
    }
    // Locked (and perhaps unlocked again) meanwhile: this load is not the one on screen.
    if (!self || !failure || unlock != _unlocks || _lockService.state() != AppLockState::unlocked ||
        _repository.loaded())
        co_return;
    _loadError = failure;
    Q_EMIT changed();
}

void QuenvoAuthApp::_resetIdleTimer() {
    // At most one timer is pending: a press 100 seconds after unlocking moves the lock from 120 to
    // 220 seconds.
    _idleTimer.cancel();
    if (_lockService.state() != AppLockState::unlocked) return;
    _idleTimer = _timers.singleShot(inactivityDelay, [this] { _lockService.lock(); });
}

void QuenvoAuthApp::onPointerPress() {
    _resetIdleTimer();
}

void QuenvoAuthApp::onLifecycle(Lifecycle event) {
    switch (event) {
    case Lifecycle::resumed: {
        // Taken and cleared together, so the next pause records a fresh time.
        const std::optional<DateTime> pausedAt = std::exchange(_pausedAt, std::nullopt);
        if (pausedAt) {
            // Whole seconds, rounded down: 59.9 seconds away count as 59 and do not reach a delay
            // of 60. With a delay of 0 any pause locks.
            const qint64 elapsed =
                (_clock().microsecondsSinceEpoch() - pausedAt->microsecondsSinceEpoch()) /
                1'000'000;
            // A clock set back while away counts as no time at all.
            if (std::max<qint64>(elapsed, 0) >= _lockService.autoLockSeconds()) _lockService.lock();
        }
        _clipboard.onResume();
        // Does nothing but cancel if the lines above have locked the application. The cover is
        // lifted only after that decision.
        _resetIdleTimer();
        _obscured = false;
        Q_EMIT changed();
        break;
    }
    // These only cover the window and record no time, so a stay in another window does not count
    // towards the auto-lock delay.
    case Lifecycle::inactive:
    case Lifecycle::hidden:
        _obscured = true;
        Q_EMIT changed();
        break;
    case Lifecycle::paused:
        // The first pause counts until a resume: going from paused to inactive and back to paused
        // keeps the earlier time.
        if (!_pausedAt) _pausedAt = _clock();
        _obscured = true;
        // A reader held for a prompt nobody sees would keep it from the desktop's own lock
        // screen.
        for (const QPointer<VerificationPrompt> &prompt : std::exchange(_verificationPrompts, {}))
            if (VerificationPrompt *running = prompt.data()) running->cancel();
        Q_EMIT changed();
        break;
    case Lifecycle::detached:
        break;
    }
}

bool QuenvoAuthApp::eventFilter(QObject *watched, QEvent *event) {
    // Only presses restart the idle timer; moves, wheel turns and keys do not. The event is never
    // consumed, so the controls still receive it.
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        onPointerPress();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace quenvo
