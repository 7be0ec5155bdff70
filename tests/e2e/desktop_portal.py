"""A desktop portal on a test's private session bus: a python-dbusmock template.

    /usr/bin/python3 -m dbusmock --session --template tests/e2e/desktop_portal.py \
        -p '{"color-scheme": 1, "file-chooser-answer": "file:///…/a.png"}'

Settings answers org.freedesktop.appearance color-scheme as the real portal does (Read wraps
the value in a second variant) and SetColorScheme on the mock interface changes it and sends
SettingChanged. With "file-chooser-answer" the portal also has a FileChooser (version 3) whose
OpenFile and SaveFile answer with that file: the portal's Response comes on the request's own
object, and only after the reply, so it is sent again every 100 ms until StopAnswering is
called (a client subscribes to the request once the reply is in). Calls are logged as usual
(GetMethodCalls)."""
import types

import dbus
from dbusmock import MOCK_IFACE
from gi.repository import GLib

BUS_NAME = "org.freedesktop.portal.Desktop"
MAIN_OBJ = "/org/freedesktop/portal/desktop"
MAIN_IFACE = "org.freedesktop.portal.Settings"
SYSTEM_BUS = False

FILE_CHOOSER = "org.freedesktop.portal.FileChooser"
REQUEST = "org.freedesktop.portal.Request"
APPEARANCE = "org.freedesktop.appearance"


def _read(self, args):
    group, key = args
    if (group, key) != (APPEARANCE, "color-scheme"):
        raise dbus.exceptions.DBusException("no such setting",
                                            name="org.freedesktop.portal.Error.NotFound")
    return dbus.UInt32(self.colour_scheme, variant_level=2)


def _read_all(self, _args):
    return {APPEARANCE: {"color-scheme": dbus.UInt32(self.colour_scheme, variant_level=1)}}


def _answer_file_request(self, args):
    _parent, _title, options = args
    self.requests += 1
    token = str(options.get("handle_token", f"quenvo{self.requests}"))
    path = f"{MAIN_OBJ}/request/test/{token}"
    self.answering = path
    results = {"uris": dbus.Array([self.file_answer], signature="s", variant_level=1)}

    left = {"responses": 100}

    def respond():
        if self.answering != path or left["responses"] == 0:
            return False
        left["responses"] -= 1
        self.EmitSignalDetailed(REQUEST, "Response", "ua{sv}",
                                [dbus.UInt32(0), dbus.Dictionary(results, signature="sv")],
                                {"path": path})
        return True

    GLib.timeout_add(100, respond)
    return dbus.ObjectPath(path)


def load(mock, parameters):
    mock.colour_scheme = int(parameters.get("color-scheme", 0))
    mock.read_setting = types.MethodType(_read, mock)
    mock.read_all = types.MethodType(_read_all, mock)
    mock.AddMethods(MAIN_IFACE, [
        ("Read", "ss", "v", "ret = self.read_setting(args)"),
        ("ReadAll", "as", "a{sa{sv}}", "ret = self.read_all(args)"),
    ])
    mock.AddProperties(MAIN_IFACE, {"version": dbus.UInt32(1)})

    if "file-chooser-answer" in parameters:
        mock.file_answer = parameters["file-chooser-answer"]
        mock.requests = 0
        mock.answering = None
        mock.answer_file_request = types.MethodType(_answer_file_request, mock)
        mock.AddMethods(FILE_CHOOSER, [
            ("OpenFile", "ssa{sv}", "o", "ret = self.answer_file_request(args)"),
            ("SaveFile", "ssa{sv}", "o", "ret = self.answer_file_request(args)"),
        ])
        mock.AddProperties(FILE_CHOOSER, {"version": dbus.UInt32(3)})


@dbus.service.method(MOCK_IFACE, in_signature="u", out_signature="")
def SetColorScheme(self, value):
    self.colour_scheme = int(value)
    self.EmitSignal(MAIN_IFACE, "SettingChanged", "ssv",
                    [APPEARANCE, "color-scheme", dbus.UInt32(value, variant_level=1)])


@dbus.service.method(MOCK_IFACE, in_signature="", out_signature="")
def StopAnswering(self):
    self.answering = None
