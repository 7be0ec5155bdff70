#pragma once

#include "framework/ui_host.h"

#include <QCoroTask>

namespace quenvo {

class AccountRepository;

// Asks for a new password twice, seals every account of `repository` under it and lets the
// user save the file.
QCoro::Task<> exportBackup(ScreenContext ctx, AccountRepository &repository);

// Lets the user pick a backup file, asks for its password and adds the accounts that are not
// listed yet.
QCoro::Task<> importBackup(ScreenContext ctx, AccountRepository &repository);

} // namespace quenvo
