#pragma once

#include "framework/ui_host.h"

#include <QCoroTask>

namespace quenvo {

class AccountRepository;
class OtpAccount;

// The ways to add an account, offered in a bottom sheet over the screen of `ctx`, and the
// flow of the one chosen. `repository` lives for the whole run.
QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository);

// Stores `account`, asking first when an equal one is listed, and announces it. A store that
// fails is announced as "Nie udało się zapisać konta." and changes nothing.
QCoro::Task<> saveAccount(ScreenContext ctx, AccountRepository &repository, OtpAccount account);

namespace add_account {

// The sheet's choices, as its rows answer them.
inline constexpr auto image = QStringView(u"image");
inline constexpr auto paste = QStringView(u"paste");
inline constexpr auto manual = QStringView(u"manual");
inline constexpr auto transfer = QStringView(u"transfer");
inline constexpr auto scan = QStringView(u"scan");

// The image files the "image" choice lists.
QStringList imageExtensions();

} // namespace add_account

} // namespace quenvo
