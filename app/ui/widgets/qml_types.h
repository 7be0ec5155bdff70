#pragma once

#include "security/app_lock_service.h"

#include <QObject>
#include <QtQml/qqml.h>

namespace quenvo {

// The lock service as views name it (`property AppLockService lockService`), with its state
// enumeration; views never create one.
struct AppLockServiceForeign {
    Q_GADGET
    QML_FOREIGN(quenvo::AppLockService)
    QML_NAMED_ELEMENT(AppLockService)
    QML_UNCREATABLE("The application creates the lock service")
};

} // namespace quenvo
