#include "add/add_account_flows.h"

namespace quenvo {

// The options arrive with the add-account flows; until then the add buttons do nothing.
QCoro::Task<> showAddAccountOptions(ScreenContext ctx, AccountRepository &repository) {
    Q_UNUSED(ctx)
    Q_UNUSED(repository)
    co_return;
}

} // namespace quenvo
