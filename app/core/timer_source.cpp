/*
 * Hands out cancellable timers: singleShot and periodic pass the request to the virtual start and
 * wrap the returned id in a Timer, which later reaches its source through a weak pointer to a
 * shared cell holding the source's address. QtTimerSource backs each id with a QTimer and an entry
 * in _entries, and timeouts come back through fire.
 */
#include "core/timer_source.h"

#include "core/errors.h"

#include <QTimer>

#include <algorithm>
#include <limits>
#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo {

// The moved-from timer is left with id 0, which means no timer, so its destructor cancels nothing.
Timer::Timer(Timer &&other) noexcept
    : _source(std::move(other._source))
    , _id(std::exchange(other._id, 0)) {}

Timer &Timer::operator=(Timer &&other) noexcept {
    if (this != &other) {
        cancel();
        _source = std::move(other._source);
        _id = std::exchange(other._id, 0);
    }
    return *this;
}

void Timer::cancel() noexcept {
    const quint64 id = std::exchange(_id, 0);
    if (id == 0) return;
    // The cell can hold null after detachTimers while still alive, so the lock and the pointer
    // inside are both tested.
    if (const auto source = _source.lock(); source && *source) (*source)->stop(id);
    _source.reset();
}

bool Timer::isActive() const {
    if (_id == 0) return false;
    const auto source = _source.lock();
    return source && *source && (*source)->isRunning(_id);
}

TimerSource::TimerSource()
    : _self(std::make_shared<TimerSource *>(this)) {}

Timer TimerSource::singleShot(std::chrono::milliseconds delay, Callback callback) {
    const quint64 id =
        start(std::max(delay, std::chrono::milliseconds(0)), false, std::move(callback));
    return Timer(_self, id);
}

Timer TimerSource::periodic(std::chrono::milliseconds interval, Callback callback) {
    if (interval <= std::chrono::milliseconds(0))
        throw ArgumentError(u"interval"_s, u"Okres timera musi być dodatni"_s);
    const quint64 id = start(interval, true, std::move(callback));
    return Timer(_self, id);
}

void TimerSource::detachTimers() noexcept {
    if (_self) *_self = nullptr;
}

QtTimerSource::QtTimerSource() = default;

QtTimerSource::~QtTimerSource() {
    // Must precede the clearing: a callback may own a Timer, whose destructor would otherwise call
    // stop and erase from _entries during the clear.
    detachTimers();
    // The QTimers are children of _owner and go with it; their callbacks go with _entries.
    _entries.clear();
}

quint64 QtTimerSource::start(std::chrono::milliseconds interval, bool repeating,
                             Callback callback) {
    const quint64 id = _nextId++;
    auto *timer = new QTimer(&_owner);
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeating);
    const auto limit = std::chrono::milliseconds(std::numeric_limits<int>::max());
    // QTimer takes its interval as an int, so anything above 2147483647 ms, about 24.8 days, is
    // cut to that.
    timer->setInterval(std::min(interval, limit));
    QObject::connect(timer, &QTimer::timeout, timer, [this, id] { fire(id); });
    _entries.emplace(id, Entry{timer, repeating, std::make_shared<Callback>(std::move(callback))});
    timer->start();
    return id;
}

void QtTimerSource::stop(quint64 id) noexcept {
    const auto it = _entries.find(id);
    if (it == _entries.end()) return;
    it->second.timer->stop();
    // Possibly called from this very timer's timeout: delete it once control is back in
    // the event loop.
    it->second.timer->deleteLater();
    _entries.erase(it);
}

bool QtTimerSource::isRunning(quint64 id) const {
    return _entries.contains(id);
}

void QtTimerSource::fire(quint64 id) {
    const auto it = _entries.find(id);
    if (it == _entries.end()) return;
    // Held here so that the callback may cancel its own timer while it runs.
    const std::shared_ptr<Callback> callback = it->second.callback;
    // A one-shot leaves _entries before its callback runs, so isActive is already false inside it;
    // `it` is invalid from here on.
    if (!it->second.repeating) stop(id);
    (*callback)();
}

} // namespace quenvo
