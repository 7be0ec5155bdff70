#pragma once

#include <QObject>
#include <QPointer>

#include <coroutine>
#include <deque>
#include <utility>

namespace quenvo {

// Lets coroutines of one thread take turns: one at a time, in the order in which they asked.
//
//     const TurnQueue::Turn turn = co_await _turns.next();
//
// The turn passes on when `turn` goes. The next coroutine resumes from the event loop, never
// from inside the one that ends, so a long queue does not grow the stack.
class TurnQueue {
public:
    class Turn {
    public:
        Turn(Turn &&other) noexcept
            : _queue(std::exchange(other._queue, nullptr)) {}
        Turn &operator=(Turn &&) = delete;
        Turn(const Turn &) = delete;
        ~Turn() {
            if (_queue) _queue->_pass();
        }

    private:
        friend class TurnQueue;
        explicit Turn(TurnQueue *queue)
            : _queue(queue) {}
        TurnQueue *_queue;
    };

    class Awaiter {
    public:
        bool await_ready() noexcept;
        void await_suspend(std::coroutine_handle<> waiting);
        Turn await_resume() noexcept { return Turn(_queue); }

    private:
        friend class TurnQueue;
        explicit Awaiter(TurnQueue *queue)
            : _queue(queue) {}
        TurnQueue *_queue;
    };

    // Waiting coroutines resume through `context`'s thread; when it is gone they never do.
    explicit TurnQueue(QObject *context);
    Q_DISABLE_COPY_MOVE(TurnQueue)

    Awaiter next() { return Awaiter(this); }
    bool busy() const { return _busy; }

private:
    void _pass();

    QPointer<QObject> _context;
    std::deque<std::coroutine_handle<>> _waiting;
    bool _busy = false;
};

} // namespace quenvo
