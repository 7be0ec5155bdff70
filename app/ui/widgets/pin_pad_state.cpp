/*
 * Collects PIN digits from buttons and keys and hands the full PIN to the owner. Both inputs go
 * through add(), which stays suspended while the owner works, with the busy flag refusing further
 * input. A generation number raised by reset() tells a returning submission whether the digits are
 * still its own to clear.
 */
#include "widgets/pin_pad_state.h"

#include "framework/start_flow.h"

#include <exception>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

bool isAsciiDigit(const QString &text) {
    return text.size() == 1 && text.front() >= u'0' && text.front() <= u'9';
}

} // namespace

PinPadState::PinPadState(QObject *parent)
    : QObject(parent) {}

void PinPadState::setOwner(PinPadOwner *owner) {
    if (_owner == owner) return;
    _owner = owner;
    Q_EMIT ownerChanged();
}

void PinPadState::setEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    Q_EMIT enabledChanged();
}

QString PinPadState::dotsLabel() const {
    return u"Wpisano "_s + QString::number(enteredCount()) + u" z "_s +
           QString::number(digitCount) + u" cyfr"_s;
}

QCoro::Task<> PinPadState::add(QString digit) {
    if (!_enabled || _busy || _digits.size() >= digitCount || !isAsciiDigit(digit)) co_return;
    _digits += digit;
    Q_EMIT changed();
    if (_digits.size() < digitCount) co_return;

    _busy = true;
    Q_EMIT changed();
    const QPointer<PinPadState> self(this);
    const quint64 generation = _generation;
    // A copy, since reset() may empty the digits while the owner is still working.
    const QString pin = _digits;
    std::exception_ptr failure;
    try {
        if (PinPadOwner *owner = _owner) co_await owner->onPinCompleted(pin);
    } catch (...) {
        failure = std::current_exception();
    }
    // The pad may be gone after the wait, so the pointer is tested before any member is read. A
    // submission begun at generation 0 that returns after one reset finds 1 and leaves the new
    // digits alone.
    if (self && _generation == generation) {
        _digits.clear();
        _busy = false;
        Q_EMIT changed();
    }
    if (failure) std::rethrow_exception(failure);
}

void PinPadState::press(const QString &digit) {
    // Nobody awaits a button: owners show their own failures in the status line.
    startFlow(add(digit));
}

void PinPadState::backspace() {
    if (_busy || _digits.isEmpty()) return;
    _digits.chop(1);
    Q_EMIT changed();
}

bool PinPadState::handleKey(int key, const QString &text, bool autoRepeat) {
    if (autoRepeat) return false;
    if (isAsciiDigit(text)) {
        // The key counts as taken even when add() ignores the digit because the pad is busy or
        // disabled.
        press(text);
        return true;
    }
    if (key == Qt::Key_Backspace) {
        backspace();
        return true;
    }
    return false;
}

void PinPadState::reset() {
    ++_generation;
    // Read before the fields are cleared, so resetting an empty, idle pad sends no signal.
    const bool wasClear = _digits.isEmpty() && !_busy;
    _digits.clear();
    _busy = false;
    if (!wasClear) Q_EMIT changed();
}

} // namespace quenvo
