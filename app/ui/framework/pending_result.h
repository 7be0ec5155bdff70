#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QVariant>

#include <coroutine>
#include <memory>
#include <optional>

namespace quenvo {

// The answer of something shown to the user (a dialog, a sheet, a page), awaited by a flow.
// Whoever shows it must finish it exactly once: with a value, or with none when the thing was
// dismissed or destroyed. A waiter is resumed from the event loop, never from inside the
// signal that finished it, so that the flow does not run inside a closing dialog's handler.
class PendingResult {
public:
    void finish(std::optional<QVariant> value) {
        if (_state->finished) return;
        _state->finished = true;
        _state->value = std::move(value);
        if (const auto waiter = std::exchange(_state->waiter, nullptr))
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    bool isFinished() const { return _state->finished; }

    // co_await on a copy; only one waiter at a time.
    bool await_ready() const noexcept { return _state->finished; }
    void await_suspend(std::coroutine_handle<> waiter) noexcept { _state->waiter = waiter; }
    std::optional<QVariant> await_resume() const { return _state->value; }

private:
    struct State {
        bool finished = false;
        std::optional<QVariant> value;
        std::coroutine_handle<> waiter;
    };
    std::shared_ptr<State> _state = std::make_shared<State>();
};

} // namespace quenvo
