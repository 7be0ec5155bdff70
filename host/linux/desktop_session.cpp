#include "host/linux/desktop_session.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QGuiApplication>
#include <QtGlobal>

#include <gio/gio.h>

namespace quenvo::host {

namespace {

// Long enough for the portal to be started on demand, short enough not to hold up a start.
constexpr int portalTimeoutMs = 2000;

// The desktops for which Qt chooses GTK's platform theme, and with it GTK's file dialogs.
bool gtkBasedDesktop(const QByteArrayList &desktops) {
    for (const QByteArray &desktop : desktops) {
        for (const char *gtk : {"GNOME", "X-CINNAMON", "UNITY", "MATE", "XFCE", "LXDE"})
            if (desktop == gtk) return true;
    }
    return false;
}

// True when the session's desktop portal answers for its file chooser.
bool portalOffersFileChooser() {
    GError *error = nullptr;
    GDBusConnection *bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        g_clear_error(&error);
        return false;
    }
    GVariant *reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop",
        "org.freedesktop.DBus.Properties", "Get",
        g_variant_new("(ss)", "org.freedesktop.portal.FileChooser", "version"),
        G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, portalTimeoutMs, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        g_clear_error(&error);
        return false;
    }
    g_variant_unref(reply);
    return true;
}

} // namespace

void prepareDesktopSession() {
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENVO_APP_ID));
    // The application speaks Polish only; gettext reads this even where the locale is another.
    qputenv("LANGUAGE", "pl");

    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORMTHEME")) return;
    // In a sandbox Qt chooses the portal itself.
    if (!qEnvironmentVariableIsEmpty("FLATPAK_ID") || !qEnvironmentVariableIsEmpty("SNAP")) return;
    const QByteArrayList desktops = qgetenv("XDG_CURRENT_DESKTOP").toUpper().split(':');
    // No desktop at all (a bare X server): Qt's own dialogs.
    if (desktops.join().isEmpty() || gtkBasedDesktop(desktops)) return;
    if (portalOffersFileChooser()) qputenv("QT_QPA_PLATFORMTHEME", "xdgdesktopportal");
}

} // namespace quenvo::host
