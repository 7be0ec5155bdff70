"""Drops files on an X window as a file manager does, through the XDND protocol (version 5):
a source window of its own offers the files as text/uri-list in the XdndSelection, moves over
the target, drops, answers the target's request for the data and waits for it to finish."""
import time
from urllib.parse import quote

import Xlib.X
import Xlib.display
import Xlib.protocol.event


class DropFailed(AssertionError):
    pass


def drop_files(window_id, x, y, paths, timeout=20):
    """Drops `paths` at the screen point x, y on the toplevel `window_id`; True when the
    target accepted the drop."""
    display = Xlib.display.Display()
    try:
        return _drop(display, window_id, x, y, paths, timeout)
    finally:
        display.close()


def _drop(display, window_id, x, y, paths, timeout):
    atom = display.intern_atom
    root = display.screen().root
    source = root.create_window(-10, -10, 1, 1, 0, Xlib.X.CopyFromParent,
                                Xlib.X.InputOnly, Xlib.X.CopyFromParent)
    target = display.create_resource_object("window", window_id)
    uri_list = atom("text/uri-list")
    selection = atom("XdndSelection")
    copy = atom("XdndActionCopy")
    data = "".join("file://" + quote(path) + "\r\n" for path in paths).encode()
    source.set_selection_owner(selection, Xlib.X.CurrentTime)

    def send(name, values):
        values = (values + [0] * 5)[:5]
        event = Xlib.protocol.event.ClientMessage(window=target, client_type=atom(name),
                                                  data=(32, values))
        target.send_event(event)
        display.flush()

    def wait_for(name, answer_requests=True):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if not display.pending_events():
                time.sleep(0.01)
                continue
            event = display.next_event()
            if event.type == Xlib.X.SelectionRequest and answer_requests:
                _answer(display, event, uri_list, data)
            elif event.type == Xlib.X.ClientMessage and event.client_type == atom(name):
                return event
        raise DropFailed(f"the window sent no {name}")

    send("XdndEnter", [source.id, 5 << 24, uri_list])
    send("XdndPosition", [source.id, 0, (x << 16) | y, Xlib.X.CurrentTime, copy])
    status = wait_for("XdndStatus")
    if not status.data[1][1] & 1:
        send("XdndLeave", [source.id])
        return False
    send("XdndDrop", [source.id, 0, Xlib.X.CurrentTime])
    finished = wait_for("XdndFinished")
    source.destroy()
    display.flush()
    return bool(finished.data[1][1] & 1)


def _answer(display, request, uri_list, data):
    """Hands the files to the target that asked for them, or refuses another format."""
    prop = request.property or request.target
    if request.target == uri_list:
        request.requestor.change_property(prop, uri_list, 8, data)
    else:
        prop = Xlib.X.NONE
    notify = Xlib.protocol.event.SelectionNotify(time=request.time, requestor=request.requestor,
                                                 selection=request.selection,
                                                 target=request.target, property=prop)
    request.requestor.send_event(notify)
    display.flush()
