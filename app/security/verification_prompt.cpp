/*
 * Keeps the state of one verification for its dialog: report() replaces the message while the
 * verification is active, cancel() only passes the wish on by signal, and end() closes it for
 * good.
 */
#include "verification_prompt.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace quenvo {

using platform::UserVerificationPrompt;

VerificationPrompt::VerificationPrompt(QString reason, QObject *parent)
    : QObject(parent)
    , _reason(std::move(reason)) {}

QString VerificationPrompt::messageFor(UserVerificationPrompt prompt) {
    switch (prompt) {
    case UserVerificationPrompt::placeFinger:
        return {};
    case UserVerificationPrompt::retryScan:
        return u"Przesuń palec jeszcze raz"_s;
    case UserVerificationPrompt::swipeTooShort:
        return u"Przesunięcie było za krótkie, spróbuj jeszcze raz"_s;
    case UserVerificationPrompt::fingerNotCentered:
        return u"Połóż palec na środku czytnika"_s;
    case UserVerificationPrompt::removeAndRetry:
        return u"Zdejmij palec z czytnika i przyłóż go ponownie"_s;
    case UserVerificationPrompt::noMatch:
        return u"Nie rozpoznano odcisku palca, spróbuj jeszcze raz"_s;
    }
    return {};
}

bool VerificationPrompt::report(UserVerificationPrompt prompt) {
    if (!_active) return false;
    _message = messageFor(prompt);
    Q_EMIT changed();
    // The exchange returns the flag's old value: the first report gives true, a second gives
    // false, so the caller announces the prompt once.
    return !std::exchange(_reported, true);
}

void VerificationPrompt::end() {
    if (!_active) return;
    // Cleared before the signals, so a slot that calls end() again returns at once.
    _active = false;
    Q_EMIT changed();
    Q_EMIT ended();
}

void VerificationPrompt::cancel() {
    if (_active) Q_EMIT cancelRequested();
}

} // namespace quenvo
