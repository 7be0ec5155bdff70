#include "framework/screen_state.h"

#include "framework/window_ui_host.h"

#include <QQmlEngine>
#include <QQuickItem>

#include <utility>

namespace quenvo {

ScreenState::ScreenState(QObject *parent)
    : QObject(parent) {}

void ScreenState::attach(AppServices &services, UiHost &host) {
    _services = &services;
    _host = &host;
    _open();
}

AppServices &ScreenState::services() const {
    if (!_services) {
        if (const QQmlEngine *engine = qmlEngine(this))
            _services = AppServices::providedTo(*engine);
    }
    if (!_services)
        qFatal("%s has no services: provide them to its engine", metaObject()->className());
    return *_services;
}

UiHost *ScreenState::host() const {
    if (_host) return _host;
    // The view holds the state; the view's window holds the host.
    for (QObject *object = parent(); object; object = object->parent()) {
        if (auto *item = qobject_cast<QQuickItem *>(object))
            return WindowUiHost::of(item->window());
    }
    return nullptr;
}

ScreenContext ScreenState::context() {
    return ScreenContext(this, host());
}

void ScreenState::classBegin() {}

void ScreenState::componentComplete() {
    _open();
}

void ScreenState::_open() {
    if (std::exchange(_opened, true)) return;
    opened();
    // The view is in its window now, and so is the host it finds there.
    Q_EMIT changed();
}

void ScreenState::finish(std::optional<QVariant> answer) {
    if (UiHost *shownIn = host()) shownIn->finish(this, std::move(answer));
}

} // namespace quenvo
