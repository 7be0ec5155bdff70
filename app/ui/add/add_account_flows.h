#pragma once

#include "widgets/ui_host.h"

#include <QCoroTask>

namespace quenvo {

class AccountRepository;

// The ways to add an account, offered in a bottom sheet over the screen of `ctx`, and the
// flow of the one chosen. `repository` lives for the whole run.
QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository);

} // namespace quenvo
