/*
 * Drives a ManualEntryScreenState through its setters, save() and back(), and checks what a person
 * filling in the form would get: a finished OtpAccount, messages at the fields, or a notice. A
 * Screen wires the state to fake services and to a fake host, which records answers, closed
 * screens and notices. Tests set fields, call save() and then read either the host's records or
 * the state's error getters. The _data functions feed rows to the test of the same name, and a
 * fresh Screen per run keeps rows independent.
 */
#include "add/manual_entry_screen_state.h"
#include "core/base32.h"
#include "core/otp_account.h"
#include "support/fake_services.h"
#include "support/fake_ui_host.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using quenvo::ManualEntryScreenState;
using quenvo::OtpAccount;
using quenvo::OtpAlgorithm;
using quenvo::OtpType;
using quenvo::test::FakeUiHost;

namespace {

// Sixteen Base32 characters carry 80 bits, so this decodes to exactly 10 bytes with nothing left
// over. Other spellings of the key in the rows below must decode to the same bytes.
const QString plainKey = u"JBSWY3DPEHPK3PXP"_s;
// Reported through accountError() even when both names are blank, since either name alone is
// enough.
const QString needName = u"Podaj nazwę serwisu lub konta"_s;
// Also the message for a key that is empty or too short, not just for one with a wrong character.
const QString badKey = u"Klucz może zawierać tylko litery A–Z i cyfry 2–7"_s;
const QString badCounter = u"Podaj liczbę 0 lub większą"_s;
const QString serviceTooLong = u"Nazwa serwisu może mieć najwyżej 256 znaków"_s;
const QString accountTooLong = u"Nazwa konta może mieć najwyżej 256 znaków"_s;

// The state is declared last, so it is destroyed first, while the services and the host it was
// attached to still exist. Keep that order when adding members.
struct Screen {
    quenvo::test::FakeServices services;
    FakeUiHost host;
    std::unique_ptr<ManualEntryScreenState> state = std::make_unique<ManualEntryScreenState>();

    Screen() { state->attach(*services.services, host); }
    // The account the screen closed with, none when it stayed.
    std::optional<OtpAccount> result() const {
        // Two different cases give none here: an empty list means the screen never answered, and
        // an empty first entry means it closed without an account.
        if (host.screenAnswers.isEmpty() || !host.screenAnswers.first()) return std::nullopt;
        const QVariant &value = *host.screenAnswers.first();
        // constData() is untyped, so the cast below is valid only once the stored type is known to
        // be OtpAccount.
        if (value.metaType() != QMetaType::fromType<OtpAccount>()) return std::nullopt;
        return *static_cast<const OtpAccount *>(value.constData());
    }
};

} // namespace

class TestManualEntry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What is saved when the advanced section is never opened, or opened and closed again.
    void savedAccount_data() {
        // The first three columns are typed into the form, the last two are the names expected in
        // the saved account.
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("issuer");
        QTest::addColumn<QString>("name");
        // Outer blanks are trimmed, so " Bank " becomes "Bank", and an account of two spaces
        // counts as empty without blocking the save.
        QTest::newRow("defaults, only the service")
            << u" Bank "_s << u"  "_s << plainKey << u"Bank"_s << QString();
        QTest::newRow("only the account") << QString() << u" jan@example.com\t"_s << plainKey
                                          << QString() << u"jan@example.com"_s;
        QTest::newRow("lower case in groups")
            << u"Bank"_s << u"jan"_s << u"jbsw y3dp ehpk 3pxp"_s << u"Bank"_s << u"jan"_s;
        // Sixteen characters need no padding, yet the two surplus "=" are accepted along with the
        // hyphens.
        QTest::newRow("hyphens and padding")
            << u"Bank"_s << u"jan"_s << u"JBSW-Y3DP-EHPK-3PXP=="_s << u"Bank"_s << u"jan"_s;
        // The direction override is removed and the letters keep their stored order, so the issuer
        // is "knab" and not its mirror image.
        QTest::newRow("override and zero-width characters dropped")
            << u"\u202Eknab\u202C"_s << u"\u200Bjan\u2060"_s << plainKey << u"knab"_s << u"jan"_s;
        // The limit applies after cleaning. The raw service has 257 characters and the raw account
        // 259, but both come down to exactly 256 and pass.
        QTest::newRow("names of 256, and controls beyond")
            << QString(256, u'S') + u"\u200B"_s << u" "_s + QString(256, u'k') + u"\u2060 "_s
            << plainKey << QString(256, u'S') << QString(256, u'k');
    }
    void savedAccount() {
        QFETCH(QString, service);
        QFETCH(QString, account);
        QFETCH(QString, key);
        QFETCH(QString, issuer);
        QFETCH(QString, name);
        Screen s;
        s.state->setService(service);
        s.state->setAccount(account);
        s.state->setKey(key);
        s.state->save();
        const std::optional<OtpAccount> saved = s.result();
        QVERIFY(saved);
        QCOMPARE(saved->issuer(), issuer);
        QCOMPARE(saved->name(), name);
        // Comparing decoded bytes instead of text lets the grouped, lower-case and padded keys
        // share one expectation.
        QCOMPARE(saved->secret(), quenvo::Base32::decode(plainKey));
        QCOMPARE(saved->type(), OtpType::totp);
        QCOMPARE(saved->algorithm(), OtpAlgorithm::sha1);
        QCOMPARE(saved->digits(), 6);
        QCOMPARE(saved->period(), 30);
        QCOMPARE(saved->counter(), 0);
        // The test sets no id, so just the length of the one the account received is checked.
        QCOMPARE(saved->id().size(), 32);
        // Comparing the whole list proves that the screen was closed once and that it passed
        // itself as the screen to close.
        QCOMPARE(s.host.closedScreens, QList<QObject *>{s.state.get()});
        QCOMPARE(s.state->accountError(), QString());
        QCOMPARE(s.state->keyError(), QString());
        // A successful save wipes the key from the state. A refused one keeps it, as
        // invalidFields() checks.
        QCOMPARE(s.state->key(), QString());

        // A second press before the page has gone answers nothing more.
        s.state->save();
        QCOMPARE(s.host.screenAnswers.size(), 1);
        QCOMPARE(s.host.closedScreens.size(), 1);
    }

    void invalidFields_data() {
        QTest::addColumn<QString>("service");
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("serviceError");
        QTest::addColumn<QString>("accountError");
        QTest::addColumn<QString>("keyError");
        const QString none;
        QTest::newRow("service and account blank")
            << u" "_s << u"\t"_s << plainKey << none << needName << none;
        // Names are cleaned before the blank check, so characters that cannot be seen do not count
        // as a name.
        QTest::newRow("names of invisible controls only")
            << u"\u202E"_s << u"\u200B\uFEFF"_s << plainKey << none << needName << none;
        QTest::newRow("key empty") << u"Bank"_s << none << none << none << none << badKey;
        // Spaces and hyphens are separators, so "  - " is left with no key characters at all.
        QTest::newRow("key of spaces") << u"Bank"_s << none << u"  - "_s << none << none << badKey;
        // A single character holds 5 bits, which is less than one byte of key.
        QTest::newRow("one character") << u"Bank"_s << none << u"A"_s << none << none << badKey;
        // Two messages are expected together: save() must check all the fields and not stop at the
        // first bad one. The last character of the key, 1, is outside the Base32 alphabet.
        QTest::newRow("digit outside 2-7")
            << none << none << u"JBSWY3DPEHPK3PX1"_s << none << needName << badKey;
        QTest::newRow("service of 257")
            << QString(257, u'S') << u"jan"_s << plainKey << serviceTooLong << none << none;
        QTest::newRow("account of 257")
            << u"Bank"_s << QString(257, u'k') << plainKey << none << accountTooLong << none;
        // A service that is too long is still a name, so the blank account must not add the
        // message asking for one.
        QTest::newRow("only a service of 257")
            << QString(257, u'S') << none << plainKey << serviceTooLong << none << none;
    }
    void invalidFields() {
        QFETCH(QString, service);
        QFETCH(QString, account);
        QFETCH(QString, key);
        QFETCH(QString, serviceError);
        QFETCH(QString, accountError);
        QFETCH(QString, keyError);
        Screen s;
        s.state->setService(service);
        s.state->setAccount(account);
        s.state->setKey(key);
        // Nothing is checked while typing.
        QCOMPARE(s.state->accountError(), QString());
        QCOMPARE(s.state->keyError(), QString());
        s.state->save();
        QCOMPARE(s.state->serviceError(), serviceError);
        QCOMPARE(s.state->accountError(), accountError);
        QCOMPARE(s.state->keyError(), keyError);
        QVERIFY(s.host.screenAnswers.isEmpty());
        QVERIFY(s.host.closedScreens.isEmpty());
        // These errors belong to fields on the page, so they must not be repeated as a notice.
        QVERIFY(s.host.notices.isEmpty());
        QCOMPARE(s.state->key(), key);
    }

    // Editing a field takes its message away at once, and only its own (the "Konto" message is
    // about both names); the next save checks everything again.
    void editingClearsItsMessage_data() {
        // Holds a property name of the state, because the test writes the field through
        // setProperty().
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("messagesLeft"); // account, key, counter
        QTest::addColumn<QStringList>("messagesAfterSave");
        const QStringList all{needName, badKey, badCounter};
        QTest::newRow("Serwis") << u"service"_s << u"B"_s << QStringList{{}, badKey, badCounter}
                                << QStringList{{}, badKey, badCounter};
        // Any change to the text removes the message, even one that leaves the field invalid. The
        // blank service then brings all three messages back at the next save.
        QTest::newRow("Serwis, still blank")
            << u"service"_s << u" "_s << QStringList{{}, badKey, badCounter} << all;
        QTest::newRow("Konto") << u"account"_s << u"j"_s << QStringList{{}, badKey, badCounter}
                               << QStringList{{}, badKey, badCounter};
        QTest::newRow("Klucz, still invalid")
            << u"key"_s << u"A1"_s << QStringList{needName, {}, badCounter} << all;
        QTest::newRow("Klucz") << u"key"_s << plainKey << QStringList{needName, {}, badCounter}
                               << QStringList{needName, {}, badCounter};
        QTest::newRow("Licznik") << u"counter"_s << u"3"_s << QStringList{needName, badKey, {}}
                                 << QStringList{needName, badKey, {}};
        // A field that reports the text it already holds has not been edited.
        QTest::newRow("Klucz, same text") << u"key"_s << u"A"_s << all << all;
    }
    void editingClearsItsMessage() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QStringList, messagesLeft);
        QFETCH(QStringList, messagesAfterSave);
        Screen s;
        // Sets up a form with all three messages at once: no name, a key that is too short, and a
        // counter that is not a number. The counter message needs both HOTP and the open section.
        s.state->setKey(u"A"_s);
        s.state->setAdvancedOpen(true);
        s.state->setHotp(true);
        s.state->setCounter(u"x"_s);
        s.state->save();
        const auto messages = [&s] {
            return QStringList{s.state->accountError(), s.state->keyError(),
                               s.state->counterError()};
        };
        const QStringList all{needName, badKey, badCounter};
        QCOMPARE(messages(), all);

        // Created after the first save, so it records only the signals caused by the edit below.
        QSignalSpy changed(s.state.get(), &ManualEntryScreenState::changed);
        // As the view sets it when the field's text changes.
        QVERIFY(s.state->setProperty(field.toUtf8().constData(), text));
        QCOMPARE(messages(), messagesLeft);
        // The view redraws when a message has gone.
        QCOMPARE(!changed.isEmpty(), messagesLeft != all);
        s.state->save();
        QCOMPARE(messages(), messagesAfterSave);
        // Every row leaves at least two fields invalid, so the second save must not produce an
        // account either.
        QVERIFY(!s.result());
    }

    // The counter with the type and the section as they are when saving.
    void counter_data() {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<bool>("hotpAtSave");
        QTest::addColumn<bool>("openAtSave");
        QTest::addColumn<QString>("outcome"); // counter saved, or the message shown
        QTest::newRow("HOTP 5") << u"5"_s << true << true << u"5"_s;
        QTest::newRow("HOTP 5 with spaces") << u" 5 "_s << true << true << u"5"_s;
        // The type does not erase the counter: a TOTP account is saved with the 5 typed earlier.
        QTest::newRow("HOTP 5, back to TOTP") << u"5"_s << false << true << u"5"_s;
        QTest::newRow("HOTP not a number, closed") << u"abc"_s << true << false << u"0"_s;
        // Twenty digits exceed the largest qint64, 9223372036854775807, so the text fails to parse
        // and is treated like "abc": with the field hidden, 0 is saved.
        QTest::newRow("HOTP too large, closed")
            << u"99999999999999999999"_s << true << false << u"0"_s;
        QTest::newRow("HOTP not a number, open") << u"abc"_s << true << true << badCounter;
        QTest::newRow("HOTP negative, open") << u"-1"_s << true << true << badCounter;
        // "-1" does parse, so it is not replaced by 0 as unreadable text is. With no visible field
        // to carry a message, the refusal arrives as a notice.
        QTest::newRow("HOTP negative, closed")
            << u"-1"_s << true << false << u"Licznik nie może być ujemny"_s;
        QTest::newRow("TOTP negative, open")
            << u"-3"_s << false << true << u"Licznik nie może być ujemny"_s;
    }
    void counter() {
        QFETCH(QString, counter);
        QFETCH(bool, hotpAtSave);
        QFETCH(bool, openAtSave);
        QFETCH(QString, outcome);
        Screen s;
        s.state->setService(u"Bank"_s);
        s.state->setKey(plainKey);
        s.state->setAdvancedOpen(true);
        s.state->setHotp(true);
        QVERIFY(s.state->counterShown());
        // Typed while the field is shown. The type and the section change only afterwards, so the
        // text has to outlive its field.
        s.state->setCounter(counter);
        s.state->setHotp(hotpAtSave);
        s.state->setAdvancedOpen(openAtSave);
        s.state->save();

        bool isNumber = false;
        // The outcome column selects the branch: "5" parses and is the expected counter, while a
        // message fails to parse and means the save was refused.
        const qint64 expected = outcome.toLongLong(&isNumber);
        if (isNumber) {
            const std::optional<OtpAccount> saved = s.result();
            QVERIFY(saved);
            QCOMPARE(saved->type(), hotpAtSave ? OtpType::hotp : OtpType::totp);
            QCOMPARE(saved->counter(), expected);
            QCOMPARE(saved->period(), 30);
            QVERIFY(s.host.notices.isEmpty());
            return;
        }
        QVERIFY(s.host.screenAnswers.isEmpty());
        QVERIFY(s.host.closedScreens.isEmpty());
        // A refused save leaves the text as typed, so it can be corrected.
        QCOMPARE(s.state->counter(), counter);
        if (outcome == badCounter) {
            QCOMPARE(s.state->counterError(), badCounter);
            QVERIFY(s.host.notices.isEmpty());
            // A field built anew shows no old message.
            s.state->setAdvancedOpen(false);
            QCOMPARE(s.state->counterError(), QString());
        } else {
            // QCOMPARE returns from the test on failure, so first() below is not reached with an
            // empty list.
            QCOMPARE(s.host.notices.size(), 1);
            QCOMPARE(s.host.notices.first().message, outcome);
            QCOMPARE(s.host.notices.first().duration, quenvo::noticeDuration);
            // It waits behind a notice already shown instead of replacing it.
            QVERIFY(s.host.notices.first().queued);
        }
    }

    void advancedChoices() {
        Screen s;
        s.state->setAccount(u"jan"_s);
        s.state->setKey(plainKey);
        s.state->setAdvancedOpen(true);
        s.state->chooseAlgorithm(2);
        s.state->chooseDigits(2);
        s.state->choosePeriod(1);
        // Drop-downs that report no selection change nothing.
        s.state->chooseAlgorithm(-1);
        s.state->chooseDigits(-1);
        s.state->choosePeriod(-1);
        // Index 3 is outside the choices and is ignored just like -1, so digitsIndex() stays at 2.
        s.state->chooseDigits(3);
        QCOMPARE(s.state->algorithmIndex(), 2);
        QCOMPARE(s.state->digitsIndex(), 2);
        QCOMPARE(s.state->periodIndex(), 1);
        // Switching the type back and forth keeps the counter text and the period.
        s.state->setHotp(true);
        s.state->setCounter(u"7"_s);
        s.state->setHotp(false);
        s.state->setHotp(true);
        QCOMPARE(s.state->counter(), u"7"_s);
        QCOMPARE(s.state->periodIndex(), 1);
        // All of it survives closing and reopening the section.
        s.state->setAdvancedOpen(false);
        s.state->setAdvancedOpen(true);
        s.state->save();
        const std::optional<OtpAccount> saved = s.result();
        QVERIFY(saved);
        // The indexes chosen above map to these values: algorithm 2 to SHA-512, digits 2 to 8,
        // period 1 to 60 seconds. The period is stored even though the account ends up as HOTP.
        QCOMPARE(saved->type(), OtpType::hotp);
        QCOMPARE(saved->algorithm(), OtpAlgorithm::sha512);
        QCOMPARE(saved->digits(), 8);
        QCOMPARE(saved->period(), 60);
        QCOMPARE(saved->counter(), 7);
    }

    void back() {
        Screen s;
        s.state->setService(u"Bank"_s);
        s.state->setKey(plainKey);
        // The spy must exist before back() is called, or the signal would be missed.
        QSignalSpy forgotten(s.state.get(), &ManualEntryScreenState::keyForgotten);
        s.state->back();
        QCOMPARE(forgotten.size(), 1);
        QCOMPARE(s.state->key(), QString());
        QCOMPARE(s.host.closedScreens, QList<QObject *>{s.state.get()});
        // back() has already closed the screen, so this save must not add a second entry to the
        // list of answers.
        s.state->save();
        // Left without an answer; a save afterwards answers nothing more.
        QCOMPARE(s.host.screenAnswers, QList<std::optional<QVariant>>{std::nullopt});
    }
};

// The Q_OBJECT class is defined in this .cpp, so its generated moc code has to be included after
// the class for the slots to be found and linked.
QTEST_MAIN(TestManualEntry)
#include "test_manual_entry.moc"
