/*
 * Keeps plug-in implementations as untyped shared pointers under their plug-in names, and hangs
 * the registry on an engine object as a dynamic property. The name check in _publish() is what
 * lets find() cast a pointer back to its interface.
 */
#include "plugin_registry.h"

#include <QVariant>

#include <stdexcept>

namespace quenvo::platform {

namespace {

constexpr const char *engineProperty = "quenvoPluginRegistry";

}

PluginRegistrar::PluginRegistrar(PluginRegistry &registry, QString name)
    : _registry(&registry)
    , _name(std::move(name)) {}

void PluginRegistrar::_publish(const QString &interfaceName,
                               const std::shared_ptr<void> &implementation) {
    if (interfaceName != _name)
        throw std::invalid_argument("plug-in " + _name.toStdString() +
                                    " cannot publish the interface of " +
                                    interfaceName.toStdString());
    if (!implementation)
        throw std::invalid_argument("plug-in " + _name.toStdString() +
                                    " published no implementation");
    // Publishing again under the same name replaces the earlier implementation.
    _registry->_plugins.insert(_name, implementation);
}

PluginRegistrar PluginRegistry::registrarFor(QString pluginName) {
    return PluginRegistrar(*this, std::move(pluginName));
}

std::shared_ptr<void> PluginRegistry::_find(const QString &pluginName) const {
    // An unknown name yields a null pointer.
    return _plugins.value(pluginName);
}

void PluginRegistry::attachTo(QObject &engine) {
    // Stores a bare pointer without ownership, as void * because attachedTo() reads back exactly
    // that type.
    engine.setProperty(engineProperty, QVariant::fromValue(static_cast<void *>(this)));
}

PluginRegistry *PluginRegistry::attachedTo(const QObject &engine) {
    return static_cast<PluginRegistry *>(engine.property(engineProperty).value<void *>());
}

} // namespace quenvo::platform
