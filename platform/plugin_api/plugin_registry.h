#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <type_traits>

namespace quenvo::platform {

class PluginRegistry;

// What one plug-in library's registration function receives: it publishes the library's
// implementation under the plug-in's fixed name, and under no other.
class PluginRegistrar {
public:
    const QString &pluginName() const { return _name; }

    // `Interface` is named explicitly (publish<ProtectedStorage>(…)) and names itself with a
    // static `pluginName`. Throws std::invalid_argument for a null implementation or an
    // interface of another plug-in.
    template<typename Interface>
    void publish(std::type_identity_t<std::shared_ptr<Interface>> implementation) {
        _publish(QString(Interface::pluginName), std::move(implementation));
    }

private:
    friend class PluginRegistry;
    PluginRegistrar(PluginRegistry &registry, QString name);
    void _publish(const QString &interfaceName, const std::shared_ptr<void> &implementation);

    PluginRegistry *_registry;
    QString _name;
};

// The plug-ins of one run. The host creates it, lets each plug-in library register through its
// registrar and attaches it to the UI engine; the application module finds the plug-ins there
// without linking any backend. It must outlive the engine.
class PluginRegistry {
public:
    PluginRegistry() = default;
    Q_DISABLE_COPY_MOVE(PluginRegistry)

    PluginRegistrar registrarFor(QString pluginName);

    // The registered implementation of `Interface`, or null when its plug-in registered none.
    template<typename Interface> std::shared_ptr<Interface> find() const {
        return std::static_pointer_cast<Interface>(_find(QString(Interface::pluginName)));
    }

    void attachTo(QObject &engine);
    // The registry attached to `engine`, or null.
    static PluginRegistry *attachedTo(const QObject &engine);

private:
    friend class PluginRegistrar;
    std::shared_ptr<void> _find(const QString &pluginName) const;

    QHash<QString, std::shared_ptr<void>> _plugins;
};

} // namespace quenvo::platform
