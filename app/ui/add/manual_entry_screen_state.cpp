/*
 * Holds the manual entry form's texts and options, and turns them into an OtpAccount when the user
 * saves. Setters store a value, signal the view and drop messages the edit has made stale, while
 * save() checks the whole form, builds the account and answers with it. Both ways out, save() and
 * back(), mark the form closed and forget the key before calling finish().
 */
#include "add/manual_entry_screen_state.h"

#include "accounts/account_names.h"
#include "core/base32.h"
#include "core/crypto.h"
#include "core/errors.h"
#include "core/otp_account.h"
#include "core/wipe_on_exit.h"

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

// The position here is the drop-down index, so the order must match the entries shown: index 1
// selects SHA-256.
constexpr OtpAlgorithm algorithms[] = {OtpAlgorithm::sha1, OtpAlgorithm::sha256,
                                       OtpAlgorithm::sha512};

} // namespace

void ManualEntryScreenState::setService(const QString &text) {
    // Text written back unchanged stops here, so it emits no signal and leaves the error messages
    // standing.
    if (_service == text) return;
    _service = text;
    Q_EMIT textsChanged();
    _clearError(_serviceError);
    // The "Konto" message may be about both names.
    _clearError(_accountError);
}

void ManualEntryScreenState::setAccount(const QString &text) {
    if (_account == text) return;
    _account = text;
    Q_EMIT textsChanged();
    _clearError(_accountError);
}

void ManualEntryScreenState::setKey(const QString &text) {
    if (_key == text) return;
    _key = text;
    Q_EMIT textsChanged();
    _clearError(_keyError);
}

void ManualEntryScreenState::setCounter(const QString &text) {
    if (_counter == text) return;
    _counter = text;
    Q_EMIT textsChanged();
    _clearError(_counterError);
}

void ManualEntryScreenState::setHotp(bool hotp) {
    const OtpType type = hotp ? OtpType::hotp : OtpType::totp;
    if (_type == type) return;
    _type = type;
    // The counter field comes and goes with the type; a new one shows no old message.
    _counterError.clear();
    Q_EMIT changed();
}

int ManualEntryScreenState::algorithmIndex() const {
    for (int i = 0; i < int(std::size(algorithms)); ++i)
        if (algorithms[i] == _algorithm) return i;
    return 0;
}

void ManualEntryScreenState::chooseAlgorithm(int index) {
    if (index < 0 || index >= int(std::size(algorithms))) return;
    _algorithm = algorithms[index];
    Q_EMIT changed();
}

void ManualEntryScreenState::chooseDigits(int index) {
    if (index < 0 || index > 2) return;
    // Index 0, 1 or 2 gives 6, 7 or 8 digits; digitsIndex() subtracts the same 6, so the two must
    // change together.
    _digits = 6 + index;
    Q_EMIT changed();
}

void ManualEntryScreenState::choosePeriod(int index) {
    if (index < 0 || index > 1) return;
    // periodIndex() reverses this by testing for 60, so another period would need a change there
    // too.
    _period = index == 0 ? 30 : 60;
    Q_EMIT changed();
}

void ManualEntryScreenState::setKeyVisible(bool visible) {
    if (_keyVisible == visible) return;
    _keyVisible = visible;
    Q_EMIT changed();
}

void ManualEntryScreenState::setAdvancedOpen(bool open) {
    if (_advancedOpen == open) return;
    _advancedOpen = open;
    // The counter field is shown only in the open section, so its message must not outlast a
    // toggle.
    _counterError.clear();
    Q_EMIT changed();
}

void ManualEntryScreenState::_clearError(QString &message) {
    if (message.isEmpty()) return;
    message.clear();
    Q_EMIT changed();
}

// Fills in all the messages before it answers, so that one attempt to save marks every wrong field
// at once. An empty message means the field passed.
bool ManualEntryScreenState::_validate() {
    _serviceError = AccountNames::issuerError(_service);
    _accountError =
        AccountNames::entered(_service).isEmpty() && AccountNames::entered(_account).isEmpty()
            ? u"Podaj nazwę serwisu lub konta"_s
            : AccountNames::nameError(_account);
    _keyError =
        Base32::isValid(_key) ? QString() : u"Klucz może zawierać tylko litery A–Z i cyfry 2–7"_s;
    // Cleared even when the counter is hidden; a message left from earlier would otherwise block
    // the save through a field the user cannot see.
    _counterError.clear();
    if (counterShown()) {
        bool isNumber = false;
        // Surrounding spaces are accepted, so " 7 " reads as 7; an empty text, "abc" and "-1" are
        // refused.
        const qint64 value = _counter.trimmed().toLongLong(&isNumber);
        if (!isNumber || value < 0) _counterError = u"Podaj liczbę 0 lub większą"_s;
    }
    Q_EMIT changed();
    return _serviceError.isEmpty() && _accountError.isEmpty() && _keyError.isEmpty() &&
           _counterError.isEmpty();
}

void ManualEntryScreenState::save() {
    if (_closed || !_validate()) return;
    bool isNumber = false;
    qint64 counter = _counter.trimmed().toLongLong(&isNumber);
    // A hidden counter is not validated, so text such as "abc" can get this far and then counts as
    // 0.
    if (!isNumber) counter = 0;
    QVariant result;
    try {
        QByteArray secret = Base32::decode(_key);
        // Declared after `secret`, so it is destroyed first and wipes bytes that still exist, also
        // when building the account throws.
        const crypto::WipeOnExit wipe(secret);
        result = QVariant::fromValue(OtpAccount(
            OtpAccount::newId(), AccountNames::entered(_service), AccountNames::entered(_account),
            secret, _type, _algorithm, _digits, _period, counter));
    } catch (const FormatError &error) {
        // Shown after the notice on screen, if any, so that neither goes unread.
        if (UiHost *shownIn = host()) shownIn->queueNotice(error.message(), noticeDuration);
        return;
    }
    // Reached only once the account is built; after a FormatError the form stays open with its key
    // for another try.
    _closed = true;
    _forgetKey();
    finish(std::move(result));
}

void ManualEntryScreenState::back() {
    _closed = true;
    _forgetKey();
    finish();
}

void ManualEntryScreenState::_forgetKey() {
    // _key is already empty when the signals go out, so a handler that reads the property back
    // gets no key.
    QString key = std::exchange(_key, QString());
    // The field lets go of its copy first, so that the one left here can be overwritten.
    Q_EMIT keyForgotten();
    crypto::wipe(key);
    Q_EMIT textsChanged();
}

} // namespace quenvo
