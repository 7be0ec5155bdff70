/*
 * Ties one set of services to a QML engine by keeping its address in a dynamic property of that
 * engine, from which screen states read it back.
 */
#include "framework/app_services.h"

#include <QQmlEngine>
#include <QVariant>

namespace quenvo {

namespace {

constexpr char engineProperty[] = "quenvoAppServices";

} // namespace

AppServices::AppServices(AccountRepository &repository, AppLockService &lockService,
                         ClipboardService &clipboard, TimerSource &timers, Clock clock)
    : _repository(repository)
    , _lockService(lockService)
    , _clipboard(clipboard)
    , _timers(timers)
    , _clock(std::move(clock)) {}

void AppServices::provide(QQmlEngine &engine, AppServices &services) {
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<void *>(&services)));
}

AppServices *AppServices::providedTo(const QQmlEngine &engine) {
    // Without the property QObject::property() returns an invalid QVariant, which converts to a
    // null pointer.
    return static_cast<AppServices *>(engine.property(engineProperty).value<void *>());
}

} // namespace quenvo
