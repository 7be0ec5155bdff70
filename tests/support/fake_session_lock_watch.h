#pragma once

#include "platform/plugin_api/session_lock_watch.h"

#include <QPointer>
#include <QWindow>

#include <memory>
#include <utility>

namespace quenvo::test {

// A SessionLockWatch that reports what the test tells it to, as long as the subscription it
// handed out lives. Unlike a real one, it must outlive its subscription.
class FakeSessionLockWatch : public platform::SessionLockWatch {
public:
    // The window of the last watch.
    QPointer<QWindow> window;
    int subscriptions = 0;

    std::unique_ptr<Subscription> watch(QWindow &watched, OnChange onChange) override {
        window = &watched;
        ++subscriptions;
        auto subscription = std::make_unique<FakeSubscription>(*this);
        _onChange = std::move(onChange);
        return subscription;
    }

    bool watching() const { return bool(_onChange); }
    // As the system would say it; nothing happens once the subscription has gone.
    void report(bool locked) const {
        if (_onChange) _onChange(locked);
    }

private:
    class FakeSubscription final : public Subscription {
    public:
        explicit FakeSubscription(FakeSessionLockWatch &watch)
            : _watch(watch) {}
        ~FakeSubscription() override { _watch._onChange = nullptr; }

    private:
        FakeSessionLockWatch &_watch;
    };

    OnChange _onChange;
};

} // namespace quenvo::test
