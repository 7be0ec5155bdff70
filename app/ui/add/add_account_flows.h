#pragma once

#include "framework/ui_host.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quenvo {

class AccountRepository;
class OtpAccount;
class QrDecoderProcess;
class TimerSource;

namespace add_account {

// How the flow decodes a picked image (in the QR decoder's own process, bounded in time and
// memory), and what the screen hears of it. The window answers input meanwhile.
struct ImageDecoding {
    // The time limit runs on these, or on the Qt event loop's without. They outlive the flow.
    TimerSource *timers = nullptr;
    // Called with the decode when it starts, so that the screen can show it, start no second
    // flow and stop it (cancel(): the flow then ends without a word), and with null when it
    // has ended. The decode is gone after that.
    std::function<void(QrDecoderProcess *decoding)> changed;
};

} // namespace add_account

// The ways to add an account, offered in a bottom sheet over the screen of `ctx`, and the
// flow of the one chosen. `repository` lives for the whole run.
QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository,
                                    add_account::ImageDecoding decoding = {});

// A QR code's text or a pasted link, whatever it holds: an export of several accounts
// (otpauth-migration://) opens the import screen with it, anything else goes through the link
// parser to saveAccount. Where a scanned or entered code ends.
QCoro::Task<> addFromText(ScreenContext ctx, AccountRepository &repository, QString text);

// The account in the QR code of a picture, `bytes` being an image file's content (a picture
// pasted or dropped), added exactly as a picture chosen through "Kod QR z obrazu".
QCoro::Task<> addFromImageBytes(ScreenContext ctx, AccountRepository &repository, QByteArray bytes,
                                add_account::ImageDecoding decoding = {});

// The paste dialog, its field holding `text` at first, and the account of the link entered.
QCoro::Task<> addFromLink(ScreenContext ctx, AccountRepository &repository, QString text = {});

// Stores `account`, asking first when an equal one is listed, and announces it. A store that
// fails is announced as "Nie udało się zapisać konta." followed by the store's reason, and
// changes nothing.
QCoro::Task<> saveAccount(ScreenContext ctx, AccountRepository &repository, OtpAccount account);

namespace add_account {
Q_NAMESPACE
QML_NAMED_ELEMENT(AddAccount)

// The sheet's choices, as its rows answer them (AddAccount.Choice.image in QML).
enum class Choice { image, paste, manual, transfer, scan, otherApp };
Q_ENUM_NS(Choice)

// The image files the "image" choice lists.
QStringList imageExtensions();

} // namespace add_account

} // namespace quenvo
