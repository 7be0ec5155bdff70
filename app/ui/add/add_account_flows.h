#pragma once

#include "framework/ui_host.h"

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace quenvo {

class AccountRepository;
class OtpAccount;

namespace add_account {

// Called with true when the flow starts decoding a picked image and with false when decoding
// has ended, so that the screen can show it and start no second flow meanwhile. The window
// answers input while an image is decoded.
using DecodingChanged = std::function<void(bool decoding)>;

} // namespace add_account

// The ways to add an account, offered in a bottom sheet over the screen of `ctx`, and the
// flow of the one chosen. `repository` lives for the whole run.
QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository,
                                    add_account::DecodingChanged decodingChanged = {});

// Stores `account`, asking first when an equal one is listed, and announces it. A store that
// fails is announced as "Nie udało się zapisać konta." followed by the store's reason, and
// changes nothing.
QCoro::Task<> saveAccount(ScreenContext ctx, AccountRepository &repository, OtpAccount account);

namespace add_account {
Q_NAMESPACE
QML_NAMED_ELEMENT(AddAccount)

// The sheet's choices, as its rows answer them (AddAccount.Choice.image in QML).
enum class Choice { image, paste, manual, transfer, scan };
Q_ENUM_NS(Choice)

// The image files the "image" choice lists.
QStringList imageExtensions();

} // namespace add_account

} // namespace quenvo
