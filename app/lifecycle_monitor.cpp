#include "lifecycle_monitor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QtGlobal>

#if QT_CONFIG(dbus)
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#endif

using namespace Qt::StringLiterals;

namespace quenvo {

LifecycleMonitor::LifecycleMonitor(QWindow &window, QObject *parent)
    : QObject(parent)
    , _window(&window) {
    connect(&window, &QWindow::activeChanged, this, &LifecycleMonitor::_update);
    connect(&window, &QWindow::visibilityChanged, this, &LifecycleMonitor::_update);
    window.installEventFilter(this);
    _watchSession();
}

bool LifecycleMonitor::eventFilter(QObject *watched, QEvent *event) {
    // logind asks the locker to lock but says nothing once the user has unlocked at it, and
    // some lockers announce nothing themselves; input that reaches the window shows that the
    // session is open again.
    if (_sessionLocked) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::TouchBegin:
        case QEvent::TabletPress:
        case QEvent::KeyPress:
            _sessionLocked = false;
            _update();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void LifecycleMonitor::_update() {
    Level target = Level::resumed;
    if (_sessionLocked || !_window) {
        target = Level::paused;
    } else {
        const QWindow::Visibility visibility = _window->visibility();
        if (visibility == QWindow::Minimized || visibility == QWindow::Hidden)
            target = Level::paused;
        else if (!_window->isActive())
            target = Level::inactive;
    }
    while (_level != target) {
        _level = Level(int(_level) + (target > _level ? 1 : -1));
        Q_EMIT stepped(_level);
    }
}

void LifecycleMonitor::_onScreenSaverActive(bool active) {
    _sessionLocked = active;
    _update();
}

void LifecycleMonitor::_onSessionLock() {
    _onScreenSaverActive(true);
}

void LifecycleMonitor::_onSessionUnlock() {
    _onScreenSaverActive(false);
}

void LifecycleMonitor::_watchSession() {
#ifdef QUENVO_SESSION_DBUS
    // The desktop's screen locker says when it covers the session; logind says when the
    // session itself is locked. Neither is required: without them the window alone counts.
    QDBusConnection session = QDBusConnection::sessionBus();
    if (session.isConnected()) {
        session.connect(QString(), u"/org/freedesktop/ScreenSaver"_s,
                        u"org.freedesktop.ScreenSaver"_s, u"ActiveChanged"_s, this,
                        SLOT(_onScreenSaverActive(bool)));
        session.connect(QString(), u"/org/gnome/ScreenSaver"_s, u"org.gnome.ScreenSaver"_s,
                        u"ActiveChanged"_s, this, SLOT(_onScreenSaverActive(bool)));
    }
    QDBusConnection system = QDBusConnection::systemBus();
    if (!system.isConnected()) return;
    // Asked without waiting: a start-up never stalls on a slow or absent logind.
    QDBusMessage call =
        QDBusMessage::createMethodCall(u"org.freedesktop.login1"_s, u"/org/freedesktop/login1"_s,
                                       u"org.freedesktop.login1.Manager"_s, u"GetSessionByPID"_s);
    call << quint32(QCoreApplication::applicationPid());
    auto *watcher = new QDBusPendingCallWatcher(system.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<QDBusObjectPath> reply = *finished;
                if (reply.isError()) return;
                QDBusConnection bus = QDBusConnection::systemBus();
                const QString path = reply.value().path();
                const QString interface = u"org.freedesktop.login1.Session"_s;
                bus.connect(u"org.freedesktop.login1"_s, path, interface, u"Lock"_s, this,
                            SLOT(_onSessionLock()));
                bus.connect(u"org.freedesktop.login1"_s, path, interface, u"Unlock"_s, this,
                            SLOT(_onSessionUnlock()));
            });
#endif
}

} // namespace quenvo
