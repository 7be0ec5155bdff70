#pragma once

#include "core/date_time.h"
#include "framework/ui_host.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace quenvo {

class AccountRepository;

namespace backup {

// Runs once a backup file is written, before it is read back to be checked: lets a test stand
// in for a disk that does not keep what it was given.
using AfterWrite = std::function<void(const QString &path)>;

} // namespace backup

// Asks for a new password twice, seals every account of `repository` under it and lets the
// user save the file, named after the local date of `clock`. The file is then read back and
// opened: one that does not give the same accounts again is removed and the user told so.
QCoro::Task<> exportBackup(ScreenContext ctx, AccountRepository &repository,
                           Clock clock = systemClock(), backup::AfterWrite afterWrite = {});

// Lets the user pick a backup file, asks for its password and adds the accounts that are not
// listed yet. Nothing is added unless the whole file opened.
QCoro::Task<> importBackup(ScreenContext ctx, AccountRepository &repository);

} // namespace quenvo
