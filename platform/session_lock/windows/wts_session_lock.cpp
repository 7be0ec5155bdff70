/*
 * Reports Windows session locks by watching the native messages that Qt dispatches. The
 * subscription registers the window for session notifications and installs itself as an
 * application-wide filter; a lock or unlock message then becomes a queued call of the callback
 * with true or false. A QCoreApplication must exist before a subscription is made.
 */
#include "platform/session_lock/windows/wts_session_lock.h"

#include "platform/session_lock/windows/session_notifications.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QCoreApplication>
#include <QObject>
#include <QWindow>

#include <utility>

namespace quenvo::platform {
namespace {

class WtsSubscription final : public SessionLockWatch::Subscription,
                              public QAbstractNativeEventFilter {
public:
    WtsSubscription(HWND window, SessionLockWatch::OnChange onChange)
        : _onChange(std::move(onChange))
        , _notifications(window) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override {
        if (eventType != "windows_generic_MSG") return false;
        const windows::SessionChange change =
            _notifications.changeOf(*static_cast<const MSG *>(message));
        if (change == windows::SessionChange::none) return false;
        const bool locked = change == windows::SessionChange::locked;
        // Out of the system's message dispatch, so that what the report sets off runs as any
        // other event does; dropped if the subscription goes first.
        QMetaObject::invokeMethod(
            &_context, [this, locked] { _onChange(locked); }, Qt::QueuedConnection);
        // Lets Qt and the window go on handling the message; true would swallow it.
        return false;
    }

private:
    SessionLockWatch::OnChange _onChange;
    windows::SessionNotifications _notifications;
    // Declared last and so destroyed first: pending reports are dropped while _onChange still
    // exists.
    QObject _context;
};

} // namespace

std::unique_ptr<SessionLockWatch::Subscription> WtsSessionLockWatch::watch(QWindow &window,
                                                                           OnChange onChange) {
    // winId() creates the native window if there is none yet.
    return std::make_unique<WtsSubscription>(reinterpret_cast<HWND>(window.winId()),
                                             std::move(onChange));
}

} // namespace quenvo::platform
