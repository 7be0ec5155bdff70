#include "turn_queue.h"

#include <QMetaObject>

namespace quenvo {

TurnQueue::TurnQueue(QObject *context)
    : _context(context) {}

bool TurnQueue::Awaiter::await_ready() noexcept {
    if (_queue->_busy) return false;
    _queue->_busy = true;
    return true;
}

void TurnQueue::Awaiter::await_suspend(std::coroutine_handle<> waiting) {
    _queue->_waiting.push_back(waiting);
}

void TurnQueue::_pass() {
    if (_waiting.empty()) {
        _busy = false;
        return;
    }
    // The queue stays busy: the turn is reserved for the coroutine about to resume.
    const std::coroutine_handle<> next = _waiting.front();
    _waiting.pop_front();
    if (_context)
        QMetaObject::invokeMethod(
            _context, [next] { next.resume(); }, Qt::QueuedConnection);
}

} // namespace quenvo
