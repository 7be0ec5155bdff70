/*
 * Reports lock changes on a Linux desktop by turning D-Bus signals into calls of one bool
 * callback, true for locked. The subscription connects to the screen locker's signals on the
 * session bus at once; on the system bus it first asks logind for this process's session and
 * connects to that object when the reply arrives. Both sources feed the same callback unfiltered,
 * so one lock may be reported twice. Replies and signals need a running Qt event loop.
 */
#include "platform/session_lock/linux/dbus_session_lock.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QObject>

#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo::platform {
namespace {

// The receiver of the buses' signals; the buses drop its connections when it goes.
class DbusSubscription final : public QObject, public SessionLockWatch::Subscription {
    Q_OBJECT

public:
    explicit DbusSubscription(SessionLockWatch::OnChange onChange)
        : _onChange(std::move(onChange)) {
        _watchScreenLocker();
        _watchLogind();
    }

private Q_SLOTS:
    void _onScreenSaverActive(bool active) { _onChange(active); }
    void _onSessionLock() { _onChange(true); }
    void _onSessionUnlock() { _onChange(false); }

private:
    void _watchScreenLocker() {
        QDBusConnection session = QDBusConnection::sessionBus();
        if (!session.isConnected()) return;
        // The slot is looked up by its text signature at run time, so a renamed slot or a changed
        // parameter still compiles but no longer connects.
        session.connect(QString(), u"/org/freedesktop/ScreenSaver"_s,
                        u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, this,
                        SLOT(_onScreenSaverActive(bool)));
        session.connect(QString(), u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s,
                        u"ActiveChanged"_s, this, SLOT(_onScreenSaverActive(bool)));
    }

    void _watchLogind() {
        QDBusConnection system = QDBusConnection::systemBus();
        if (!system.isConnected()) return;
        // Asked without waiting: a start-up never stalls on a slow or absent logind.
        QDBusMessage call = QDBusMessage::createMethodCall(
            u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
            u"org.freedesktop.login1.Manager"_s, u"GetSessionByPID"_s);
        call << quint32(QCoreApplication::applicationPid());
        // As a child of this object the watcher is deleted with it, so a late reply cannot reach a
        // destroyed subscription.
        auto *watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [this](QDBusPendingCallWatcher *finished) {
                    finished->deleteLater();
                    const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                    // When logind knows no session for this process, the screen locker's signals
                    // remain the only source.
                    if (reply.isError()) return;
                    QDBusConnection bus = QDBusConnection::systemBus();
                    const QString path = reply.value().path();
                    const QString interface = u"org.freedesktop.login1.Session"_s;
                    bus.connect(u"org.freedesktop.login1"_s, path, interface, u"Lock"_s, this,
                                SLOT(_onSessionLock()));
                    bus.connect(u"org.freedesktop.login1"_s, path, interface, u"Unlock"_s, this,
                                SLOT(_onSessionUnlock()));
                });
    }

    SessionLockWatch::OnChange _onChange;
};

} // namespace

// The window goes unused, since these signals concern the whole session.
std::unique_ptr<SessionLockWatch::Subscription> DbusSessionLockWatch::watch(QWindow &,
                                                                            OnChange onChange) {
    return std::make_unique<DbusSubscription>(std::move(onChange));
}

} // namespace quenvo::platform

#include "dbus_session_lock.moc"
