#include "host/bring_to_front.h"

#include <QGuiApplication>
#include <QWindow>

#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#endif

namespace quenvo::host {

namespace {

#if QT_CONFIG(xcb)
// xcb allocates its replies with malloc.
struct FreeReply {
    void operator()(void *reply) const { std::free(reply); } // NOLINT(cppcoreguidelines-no-malloc)
};

xcb_atom_t atom(xcb_connection_t *connection, const char *name) {
    const std::unique_ptr<xcb_intern_atom_reply_t, FreeReply> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// Whether a window manager runs that activates windows on request.
bool windowManagerActivates(xcb_connection_t *connection, xcb_window_t root,
                            xcb_atom_t activeWindow) {
    const xcb_atom_t supported = atom(connection, "_NET_SUPPORTED");
    const std::unique_ptr<xcb_get_property_reply_t, FreeReply> reply(xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, UINT32_MAX / 4),
        nullptr));
    if (!reply || reply->format != 32) return false;
    const auto *atoms = static_cast<const xcb_atom_t *>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / int(sizeof(xcb_atom_t));
    for (int i = 0; i < count; ++i)
        if (atoms[i] == activeWindow) return true;
    return false;
}

// The time of the last event this process saw is older than the later start's own focus,
// and a focus request from the past is ignored (by the X server, or by a window manager's
// focus-stealing prevention); Qt's requestActivate() sends that time. The current time, and
// for a window manager a pager's standing, speak for the user who started the application
// again.
bool bringToFrontOnX11(QWindow &window) {
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The offscreen platform offers the interface too, without a connection.
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection) return false;
    const auto id = xcb_window_t(window.winId());
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t activeWindow = atom(connection, "_NET_ACTIVE_WINDOW");
    if (windowManagerActivates(connection, root, activeWindow)) {
        xcb_client_message_event_t request{};
        request.response_type = XCB_CLIENT_MESSAGE;
        request.format = 32;
        request.window = id;
        request.type = activeWindow;
        request.data.data32[0] = 2; // a pager, acting for the user
        request.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char *>(&request));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(connection, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    }
    xcb_flush(connection);
    return true;
}
#endif

} // namespace

void bringToFront(QWindow &window) {
    window.setWindowStates(window.windowStates() & ~Qt::WindowMinimized);
#if QT_CONFIG(xcb)
    if (bringToFrontOnX11(window)) return;
#endif
    window.raise();
    window.requestActivate();
}

} // namespace quenvo::host
