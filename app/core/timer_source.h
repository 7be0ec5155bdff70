#pragma once

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace quenvo {

class TimerSource;

// A started timer. Destroying it, or assigning another timer to it, cancels it. A timer that
// outlives its source is inert.
class Timer {
public:
    Timer() = default;
    Timer(const Timer &) = delete;
    Timer &operator=(const Timer &) = delete;
    Timer(Timer &&other) noexcept;
    Timer &operator=(Timer &&other) noexcept;
    ~Timer() { cancel(); }

    // Safe to call at any time, also from the timer's own callback.
    void cancel() noexcept;
    // A one-shot timer stops being active when it fires; a periodic one only when cancelled.
    bool isActive() const;

private:
    friend class TimerSource;
    Timer(std::weak_ptr<TimerSource *> source, quint64 id)
        : _source(std::move(source))
        , _id(id) {}

    std::weak_ptr<TimerSource *> _source;
    quint64 _id = 0;
};

// Where the UI loop's timers come from. Services and screens take one, so tests can move
// time forward instead of waiting for it.
class TimerSource {
public:
    using Callback = std::function<void()>;

    virtual ~TimerSource() = default;
    // Timers point back at their source; a copy would strand them.
    TimerSource(const TimerSource &) = delete;
    TimerSource &operator=(const TimerSource &) = delete;

    // Runs `callback` once, `delay` from now (a negative delay counts as zero).
    [[nodiscard]] Timer singleShot(std::chrono::milliseconds delay, Callback callback);
    // Runs `callback` every `interval` until the timer is cancelled. Throws ArgumentError
    // ("interval") unless the interval is positive.
    [[nodiscard]] Timer periodic(std::chrono::milliseconds interval, Callback callback);

protected:
    TimerSource();

    // Implementations return a fresh id; `start` never calls back synchronously.
    virtual quint64 start(std::chrono::milliseconds interval, bool repeating,
                          Callback callback) = 0;
    // Unknown or finished ids are ignored.
    virtual void stop(quint64 id) noexcept = 0;
    virtual bool isRunning(quint64 id) const = 0;

    // Implementations call this first in their destructor, so that timers still held by
    // someone no longer reach into a half-destroyed source.
    void detachTimers() noexcept;

private:
    friend class Timer;
    std::shared_ptr<TimerSource *> _self;
};

// Timers of the Qt event loop of the thread the source is created on. Precise timers: the
// default coarse ones may fire several seconds early on a two-minute interval.
class QtTimerSource final : public TimerSource {
public:
    QtTimerSource();
    ~QtTimerSource() override;

protected:
    quint64 start(std::chrono::milliseconds interval, bool repeating, Callback callback) override;
    void stop(quint64 id) noexcept override;
    bool isRunning(quint64 id) const override;

private:
    struct Entry {
        QTimer *timer;
        bool repeating;
        std::shared_ptr<Callback> callback;
    };

    void fire(quint64 id);

    QObject _owner;
    std::map<quint64, Entry> _entries;
    quint64 _nextId = 1;
};

} // namespace quenvo
