#include "theme/desktop_colour_scheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>

using namespace Qt::StringLiterals;

namespace quenvo {

namespace {

constexpr auto portalService = "org.freedesktop.portal.Desktop"_L1;
constexpr auto portalPath = "/org/freedesktop/portal/desktop"_L1;
constexpr auto settingsInterface = "org.freedesktop.portal.Settings"_L1;
constexpr auto appearance = "org.freedesktop.appearance"_L1;
constexpr auto colourScheme = "color-scheme"_L1;
// A portal that is running answers in milliseconds; one that does not must not hold up the
// window.
constexpr int readTimeoutMs = 500;

} // namespace

DesktopColourScheme::DesktopColourScheme(QObject *parent)
    : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    // The slot's argument type is looked up by name, which Qt knows only once registered; in a
    // process where nothing else has used D-Bus yet the connection would silently fail.
    qRegisterMetaType<QDBusVariant>();
    bus.connect(portalService, portalPath, settingsInterface, u"SettingChanged"_s, this,
                SLOT(_onSettingChanged(QString, QString, QDBusVariant)));
    auto *watcher = new QDBusServiceWatcher(portalService, bus,
                                            QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &DesktopColourScheme::_read);
    _read();
}

std::optional<bool> DesktopColourScheme::darkFromColourScheme(const QVariant &value) {
    QVariant inner = value;
    // Read answers a variant inside a variant; SettingChanged sends one.
    for (int depth = 0; depth < 4 && inner.canView<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.typeId() != QMetaType::UInt) return std::nullopt;
    switch (inner.toUInt()) {
    case 1:
        return true;
    case 2:
        return false;
    default:
        return std::nullopt;
    }
}

void DesktopColourScheme::_read() {
    QDBusMessage read =
        QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface, u"Read"_s);
    read << QString(appearance) << QString(colourScheme);
    read.setAutoStartService(false);
    const QDBusMessage reply =
        QDBusConnection::sessionBus().call(read, QDBus::Block, readTimeoutMs);
    const bool answered =
        reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty();
    _set(answered ? darkFromColourScheme(reply.arguments().constFirst()) : std::nullopt);
}

void DesktopColourScheme::_onSettingChanged(const QString &group, const QString &key,
                                            const QDBusVariant &value) {
    if (group == appearance && key == colourScheme) _set(darkFromColourScheme(value.variant()));
}

void DesktopColourScheme::_set(std::optional<bool> prefersDark) {
    if (_prefersDark == prefersDark) return;
    _prefersDark = prefersDark;
    Q_EMIT changed();
}

} // namespace quenvo
