#pragma once

#include "core/date_time.h"
#include "core/timer_source.h"

#include <chrono>
#include <map>
#include <memory>

namespace quenvo::test {

// A clock and a timer source on a virtual time line that only the test moves. advance()
// fires every timer that falls due on the way, in the order of their due times (timers due
// at the same instant in the order they were started), with the clock showing each timer's
// due time while it runs. Callbacks may start and cancel timers.
class VirtualTime final : public TimerSource {
public:
    explicit VirtualTime(
        DateTime start = DateTime::fromMicrosecondsSinceEpoch(1'700'000'000'000'000, true))
        : _now(start) {}
    ~VirtualTime() override { detachTimers(); }

    DateTime now() const { return _now; }
    Clock clock() const {
        return [this] { return _now; };
    }

    void advance(std::chrono::milliseconds by) {
        const qint64 target = _now.microsecondsSinceEpoch() + micros(by);
        while (!_timers.empty() && _timers.begin()->first.due <= target) {
            const auto first = _timers.begin();
            const Key key = first->first;
            Entry entry = std::move(first->second);
            _timers.erase(first);
            _ids.erase(entry.id);
            if (key.due > _now.microsecondsSinceEpoch()) _now = at(key.due);
            auto callback = entry.callback;
            if (entry.interval > 0) {
                // An overdue periodic timer fires once and then keeps its rhythm from now.
                qint64 next = key.due + entry.interval;
                if (next <= _now.microsecondsSinceEpoch())
                    next = _now.microsecondsSinceEpoch() + entry.interval;
                schedule(next, std::move(entry));
            }
            (*callback)();
        }
        if (target > _now.microsecondsSinceEpoch()) _now = at(target);
    }

    // The clock moves on but no timer fires, as while the application is suspended; timers
    // that fell due meanwhile fire on the next advance(), even advance(0ms).
    void suspend(std::chrono::milliseconds by) { _now = _now.addMicroseconds(micros(by)); }

    int pendingTimers() const { return int(_timers.size()); }

protected:
    quint64 start(std::chrono::milliseconds interval, bool repeating, Callback callback) override {
        const quint64 id = _nextId++;
        schedule(_now.microsecondsSinceEpoch() + micros(interval),
                 Entry{id, repeating ? micros(interval) : 0,
                       std::make_shared<Callback>(std::move(callback))});
        return id;
    }
    void stop(quint64 id) noexcept override {
        const auto it = _ids.find(id);
        if (it == _ids.end()) return;
        _timers.erase(it->second);
        _ids.erase(it);
    }
    bool isRunning(quint64 id) const override { return _ids.contains(id); }

private:
    struct Key {
        qint64 due;
        quint64 order;
        friend auto operator<=>(const Key &, const Key &) = default;
    };
    struct Entry {
        quint64 id;
        qint64 interval; // microseconds; 0 for a one-shot timer
        std::shared_ptr<Callback> callback;
    };

    static qint64 micros(std::chrono::milliseconds d) {
        return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
    }
    DateTime at(qint64 micros) const {
        return DateTime::fromMicrosecondsSinceEpoch(micros, _now.isUtc());
    }
    void schedule(qint64 due, Entry entry) {
        const quint64 id = entry.id;
        _ids[id] = _timers.emplace(Key{due, _nextOrder++}, std::move(entry)).first;
    }

    DateTime _now;
    std::map<Key, Entry> _timers;
    std::map<quint64, std::map<Key, Entry>::iterator> _ids;
    quint64 _nextId = 1;
    quint64 _nextOrder = 0;
};

} // namespace quenvo::test
