#include "lifecycle_monitor.h"

#include <QEvent>

namespace quenvo {

LifecycleMonitor::LifecycleMonitor(QWindow &window,
                                   const std::shared_ptr<platform::SessionLockWatch> &sessionLock,
                                   QObject *parent)
    : QObject(parent)
    , _window(&window) {
    connect(&window, &QWindow::activeChanged, this, &LifecycleMonitor::_update);
    connect(&window, &QWindow::visibilityChanged, this, &LifecycleMonitor::_update);
    window.installEventFilter(this);
    if (sessionLock)
        _sessionLock =
            sessionLock->watch(window, [this](bool locked) { _onSessionLocked(locked); });
}

LifecycleMonitor::~LifecycleMonitor() = default;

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

void LifecycleMonitor::_onSessionLocked(bool locked) {
    _sessionLocked = locked;
    _update();
}

} // namespace quenvo
