#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>

class QAbstractNativeEventFilter;

namespace quenvo {

// The application's life-cycle on the desktop, from its window and the session. Focus in
// another window is inactive; a minimised or hidden window is hidden and then paused; a
// session locked by the operating system is paused. The way back steps through the same
// states in reverse, ending with resumed. Each step is reported once, in order.
class LifecycleMonitor : public QObject {
    Q_OBJECT

public:
    // Ordered from the foreground down.
    enum class Level { resumed, inactive, hidden, paused };

    explicit LifecycleMonitor(QWindow &window, QObject *parent = nullptr);
    ~LifecycleMonitor() override;

    Level level() const { return _level; }

    bool eventFilter(QObject *watched, QEvent *event) override;

Q_SIGNALS:
    void stepped(quenvo::LifecycleMonitor::Level level);

private Q_SLOTS:
    void _update();
    void _onScreenSaverActive(bool active);
    void _onSessionLock();
    void _onSessionUnlock();

private:
    void _watchSession();

    QPointer<QWindow> _window;
    Level _level = Level::resumed;
    bool _sessionLocked = false;
    // Windows: the session's lock as the system reports it to the window.
    std::unique_ptr<QAbstractNativeEventFilter> _sessionFilter;
};

} // namespace quenvo
