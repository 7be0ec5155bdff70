#pragma once

#include "platform/plugin_api/session_lock_watch.h"

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

namespace quenvo {

// The application's life-cycle on the desktop, from its window and the session. Focus in
// another window is inactive; a minimised or hidden window is hidden and then paused; a
// session locked by the operating system is paused. The way back steps through the same
// states in reverse, ending with resumed. Each step is reported once, in order. Without a
// session-lock watch the window alone counts.
class LifecycleMonitor : public QObject {
    Q_OBJECT

public:
    // Ordered from the foreground down.
    enum class Level { resumed, inactive, hidden, paused };

    explicit LifecycleMonitor(
        QWindow &window, const std::shared_ptr<platform::SessionLockWatch> &sessionLock = nullptr,
        QObject *parent = nullptr);
    ~LifecycleMonitor() override;

    Level level() const { return _level; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void stepped(quenvo::LifecycleMonitor::Level level);

private Q_SLOTS:
    void _update();

private:
    void _onSessionLocked(bool locked);

    QPointer<QWindow> _window;
    Level _level = Level::resumed;
    bool _sessionLocked = false;
    std::unique_ptr<platform::SessionLockWatch::Subscription> _sessionLock;
};

} // namespace quenvo
