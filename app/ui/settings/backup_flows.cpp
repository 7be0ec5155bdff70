#include "settings/backup_flows.h"

namespace quenvo {

// Not built yet.
QCoro::Task<> exportBackup(ScreenContext, AccountRepository &) {
    co_return;
}

QCoro::Task<> importBackup(ScreenContext, AccountRepository &) {
    co_return;
}

} // namespace quenvo
