/*
 * Copies a text and later removes it; _copied, _clearAt and _timer together describe the one
 * pending clearing, which the timer, onResume() or a direct clear() carries out.
 */
#include "services/clipboard_service.h"

#include <exception>
#include <utility>

namespace quenvo {

ClipboardService::ClipboardService(SystemClipboard &clipboard, TimerSource &timers, Clock clock,
                                   QObject *parent)
    : QObject(parent)
    , _clipboard(clipboard)
    , _timers(timers)
    , _clock(std::move(clock)) {}

QCoro::Task<> ClipboardService::copy(QString text) {
    co_await _clipboard.setText(text);
    _copied = std::move(text);
    _timer.cancel();
    // Kept beside the timer so that onResume() can compare it with the clock: copied at 12:00:00,
    // due from 12:00:30 on.
    _clearAt = _clock().addSeconds(clearDelay.count());
    _timer = _timers.singleShot(clearDelay, [this] { _startClear(); });
}

QCoro::Task<> ClipboardService::clear() {
    _timer.cancel();
    _clearAt.reset();
    // Emptied before the await, so a copy() finishing meanwhile keeps its own text.
    const QString copied = std::exchange(_copied, QString());
    if (copied.isEmpty() || !_clipboard.holds(copied)) co_return;
    co_await _clipboard.setText(QString());
}

void ClipboardService::onResume() {
    if (_clearAt && !_clock().isBefore(*_clearAt)) _startClear();
}

void ClipboardService::_startClear() {
    // Coroutine lambdas must not capture; the service lives for the whole run.
    [](ClipboardService *service) -> QCoro::Task<> {
        try {
            co_await service->clear();
        } catch (const std::exception &) {
        }
    }(this);
}

} // namespace quenvo
