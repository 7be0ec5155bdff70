#pragma once

#include "data/account_repository.h"
#include "security/app_lock_service.h"
#include "services/clipboard_service.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace quenvo {

// The services as views name them (`property AppLockService lockService`, with the lock
// state enumeration); views never create one.
struct AppLockServiceForeign {
    Q_GADGET
    QML_FOREIGN(quenvo::AppLockService)
    QML_NAMED_ELEMENT(AppLockService)
    QML_UNCREATABLE("The application creates the lock service")
};

struct AccountRepositoryForeign {
    Q_GADGET
    QML_FOREIGN(quenvo::AccountRepository)
    QML_NAMED_ELEMENT(AccountRepository)
    QML_UNCREATABLE("The application creates the repository")
};

struct ClipboardServiceForeign {
    Q_GADGET
    QML_FOREIGN(quenvo::ClipboardService)
    QML_NAMED_ELEMENT(ClipboardService)
    QML_UNCREATABLE("The application creates the clipboard service")
};

} // namespace quenvo
