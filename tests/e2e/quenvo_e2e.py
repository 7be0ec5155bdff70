"""Drives the real quenvo_auth on an X display: starts it, reads what it shows through the
accessibility tree, types and clicks with xdotool, and keeps screenshots.

Run inside `with-keyring xvfb-run -a` (tests/e2e/run does both), so that the application
finds a Secret Service and a display of its own. A test script looks like:

    with Session(sys.argv[1], sys.argv[2]) as session:
        app = session.start()
        app.wait_for_text("Ustaw PIN")
        app.type_text("135790")
        app.screenshot("setup")
        app.close()
"""
import json
import os
import subprocess
import sys
import time

import dbus
import pyatspi
from gi.repository import GLib
import Xlib.X
import Xlib.display
import Xlib.protocol.event

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xwd_png  # noqa: E402

# Sanitizer builds start several times slower.
TIMEOUT = float(os.environ.get("QUENVO_E2E_TIMEOUT", "20"))


class E2eFailure(AssertionError):
    pass


def _xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True,
                          text=True).stdout.strip()


def _keep_keys_for(text):
    """Gives every character of `text` that the display's keymap lacks a key of its own, and
    keeps it. Left to xdotool, such a character (the "ł" of a Polish password) is typed by
    remapping a spare key for a moment and mapping it back at once; an application slow to
    read the keymap (a sanitizer build on a busy machine) reads it after the restore and gets
    another character."""
    display = Xlib.display.Display()
    low, high = display.display.info.min_keycode, display.display.info.max_keycode
    mapping = display.get_keyboard_mapping(low, high - low + 1)
    mapped = {keysym for row in mapping for keysym in row}
    # The X keysym of any character is its code point in the Unicode range.
    missing = [c for c in dict.fromkeys(text)
               if not (" " <= c <= "~") and 0x1000000 + ord(c) not in mapped]
    # Keycode 8 is left alone: some clients take it for no key at all.
    free = [low + i for i, row in enumerate(mapping) if low + i > 8 and not any(row)]
    if len(missing) > len(free):
        raise E2eFailure(f"no spare keys left for {missing!r}")
    for character, keycode in zip(missing, free):
        keysym = 0x1000000 + ord(character)
        display.change_keyboard_mapping(keycode, [(keysym, keysym)])
    display.sync()
    display.close()


def _pointer():
    where = dict(line.split("=", 1) for line in _xdotool("getmouselocation", "--shell").split())
    return int(where["X"]), int(where["Y"])


def _walk(node, depth=0):
    if node is None or depth > 60:
        return
    yield node
    try:
        count = node.childCount
    except Exception:
        return
    for i in range(count):
        try:
            child = node.getChildAtIndex(i)
        except Exception:
            continue
        yield from _walk(child, depth + 1)


def _name(node):
    try:
        return node.name or ""
    except Exception:
        return ""


def _has_state(node, state):
    try:
        return node.getState().contains(state)
    except Exception:
        return False


def _showing(node):
    return _has_state(node, pyatspi.STATE_SHOWING)


def _focused(node):
    try:
        # Asked afresh: no main loop runs here to bring the cache the focus events.
        node.clearCache()
    except Exception:
        return False
    return _has_state(node, pyatspi.STATE_FOCUSED)


def window_titled(title):
    """The id of the shown window titled `title` (another toolkit's dialog), once there is one."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                               capture_output=True, text=True).stdout.split()
        if found:
            return found[0]
        if time.monotonic() > deadline:
            raise E2eFailure(f"no window titled {title!r}")
        time.sleep(0.1)


def wait_window_gone(title):
    deadline = time.monotonic() + TIMEOUT
    while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True).returncode == 0:
        if time.monotonic() > deadline:
            raise E2eFailure(f"the window titled {title!r} did not close")
        time.sleep(0.1)


def totp_codes_between(key, start, end):
    """oathtool's codes of the Base32 `key` for every time step from `start` to `end` (seconds
    since the epoch)."""
    steps = range(int(start) // 30, int(end) // 30 + 1)
    return {subprocess.run(["oathtool", "--totp", "-b", key, "-N", f"@{step * 30}"],
                           check=True, capture_output=True, text=True).stdout.strip()
            for step in steps}


def first_with_role(node, role):
    return next((n for n in _walk(node) if n.getRole() == role), None)


def text_of(node):
    """What a text field holds (its accessible name is its label, not its content)."""
    return node.queryText().getText(0, -1)


class App:
    """One running quenvo_auth."""

    def __init__(self, session, process):
        self.session = session
        self.process = process
        self.window_id = None
        self._accessible = None

    # Start-up ------------------------------------------------------------------------------

    def _wait_window(self):
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise E2eFailure(f"quenvo_auth ended early with {self.process.returncode}")
            # --all: by default xdotool takes a window that meets any one condition, and with
            # two applications running that could be the other's.
            result = subprocess.run(
                ["xdotool", "search", "--all", "--onlyvisible", "--pid", str(self.process.pid),
                 "--name", "^Quenvo Auth$"], capture_output=True, text=True)
            ids = result.stdout.split()
            if ids:
                self.window_id = ids[0]
                self.focus()
                return
            time.sleep(0.1)
        raise E2eFailure("the window did not appear")

    def focus(self):
        """Without a window manager nothing gives the window the focus; this does."""
        _xdotool("windowfocus", "--sync", self.window_id)

    def accessible(self):
        if self._accessible is None:
            self._accessible = self.toolkit_accessible("Qt")
        return self._accessible

    def toolkit_accessible(self, toolkit):
        """The process's application in the accessibility tree as `toolkit` shows it: with
        GTK's platform theme the process holds GTK's own beside Qt's, with GTK's dialogs."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                child = desktop.getChildAtIndex(i)
                try:
                    if (child is not None and child.get_process_id() == self.process.pid
                            and child.get_toolkit_name() == toolkit):
                        return child
                except Exception:
                    continue
            time.sleep(0.2)
        raise E2eFailure(f"the application's {toolkit} part is not in the accessibility tree")

    def geometry(self):
        """The window's x, y, width and height on the screen."""
        values = dict(line.split("=") for line in
                      _xdotool("getwindowgeometry", "--shell", self.window_id).splitlines())
        return tuple(int(values[key]) for key in ("X", "Y", "WIDTH", "HEIGHT"))

    def extents(self, text):
        """x, y, width and height of the shown element named `text`, on the screen."""
        box = self.wait_for_text(text).queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    # What is shown -------------------------------------------------------------------------

    def shown(self):
        """Every non-empty accessible name on screen, in tree order."""
        return [_name(n) for n in _walk(self.accessible()) if _name(n) and _showing(n)]

    def find(self, text, exact=True, inside=None):
        """The first shown element named `text`; `inside`: only within that element (a dialog
        whose buttons share their names with the page's)."""
        for node in _walk(inside or self.accessible()):
            name = _name(node)
            if (name == text if exact else text in name) and _showing(node):
                return node
        return None

    def find_all(self, text, exact=True):
        return [node for node in _walk(self.accessible())
                if (_name(node) == text if exact else text in _name(node)) and _showing(node)]

    def dialog(self, title):
        """The shown dialog titled `title`."""
        node = self.wait_for_text(title)
        while node is not None and node.getRole() != pyatspi.ROLE_DIALOG:
            node = node.parent
        if node is None:
            raise E2eFailure(f"{title!r} is not in a dialog")
        return node

    def wait_for_text(self, text, exact=True, timeout=TIMEOUT, inside=None):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            node = self.find(text, exact, inside)
            if node is not None:
                return node
            if self.process.poll() is not None:
                raise E2eFailure(f"quenvo_auth ended with {self.process.returncode}")
            time.sleep(0.2)
        self.screenshot("failure")
        raise E2eFailure(f"not shown: {text!r}; shown: {self.shown()!r}")

    def wait_focused(self, node, timeout=TIMEOUT):
        """Waits until `node` (a text field) has the keyboard focus, so that the keys sent next
        reach it however long the application took to give it."""
        deadline = time.monotonic() + timeout
        while not _focused(node):
            if time.monotonic() > deadline:
                self.screenshot("failure")
                raise E2eFailure(f"{_name(node)!r} did not get the keyboard focus")
            if self.process.poll() is not None:
                raise E2eFailure(f"quenvo_auth ended with {self.process.returncode}")
            time.sleep(0.05)
        return node

    def wait_popups_closed(self, timeout=TIMEOUT):
        """Waits until no dialog or sheet shows: a closing one holds the keyboard until its
        exit transition has ended and the focus is back where it was."""
        deadline = time.monotonic() + timeout
        while any(n.getRole() == pyatspi.ROLE_DIALOG and _showing(n)
                  for n in _walk(self.accessible())):
            if time.monotonic() > deadline:
                self.screenshot("failure")
                raise E2eFailure("a dialog or sheet is still shown")
            time.sleep(0.05)

    def wait_gone(self, text, exact=True, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.find(text, exact) is None:
                return
            time.sleep(0.2)
        self.screenshot("failure")
        raise E2eFailure(f"still shown: {text!r}")

    # Input ---------------------------------------------------------------------------------

    def type_text(self, text, delay_ms=60):
        _keep_keys_for(text)
        self.focus()
        _xdotool("type", "--window", self.window_id, "--delay", str(delay_ms), text)

    def key(self, *keys):
        """Key combinations as xdotool names them: "ctrl+v", "Return"."""
        self.focus()
        _xdotool("key", "--window", self.window_id, *keys)

    def click(self, text, exact=True, inside=None):
        """A real pointer click on the centre of the element named `text`, once it has come to
        rest (a sheet slides in)."""
        deadline = time.monotonic() + TIMEOUT
        box = None
        while True:
            if box is None:
                node = self.wait_for_text(text, exact, inside=inside)
            try:
                again = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            except GLib.Error:
                # Found on a screen that was being replaced (one going, the next coming with a
                # control of the same name): look again.
                if time.monotonic() > deadline:
                    raise E2eFailure(f"{text!r} keeps going away")
                box = None
                time.sleep(0.05)
                continue
            if box is not None and (again.x, again.y, again.width, again.height) == (
                    box.x, box.y, box.width, box.height):
                break
            if time.monotonic() > deadline:
                raise E2eFailure(f"{text!r} does not come to rest")
            box = again
            time.sleep(0.05)
        x, y = box.x + box.width // 2, box.y + box.height // 2
        # --sync waits for a motion, which never comes when the pointer is there already.
        if _pointer() != (x, y):
            _xdotool("mousemove", "--sync", str(x), str(y))
        _xdotool("click", "1")

    # Evidence and the end ------------------------------------------------------------------

    def screenshot(self, name):
        return self.session.screenshot(name)

    def close(self, timeout=TIMEOUT):
        """Closes the window as its close button would; returns the exit code."""
        deadline = time.monotonic() + timeout
        while True:
            # Asked again now and then: a request that arrives while the window is still
            # being mapped can go unanswered.
            _request_close(int(self.window_id))
            try:
                return self.process.wait(2.0)
            except subprocess.TimeoutExpired:
                if time.monotonic() < deadline:
                    continue
            # What is left of the application: which of its windows are still mapped.
            self.screenshot("failure")
            print("windows of quenvo_auth (mapped ones marked):", _windows_of(self.process.pid),
                  "asked to close:", self.window_id, file=sys.stderr)
            if os.environ.get("QUENVO_E2E_GDB"):
                subprocess.run(["gdb", "-p", str(self.process.pid), "-batch",
                                "-ex", "thread apply all bt 15"])
            self.process.kill()
            self.process.wait()
            raise E2eFailure("quenvo_auth did not end after its window was closed")


def _windows_of(pid):
    def search(*options):
        return subprocess.run(["xdotool", "search", "--all", *options, "--pid", str(pid), "."],
                              capture_output=True, text=True).stdout.split()
    mapped = set(search("--onlyvisible"))
    return [(w, subprocess.run(["xdotool", "getwindowname", w], capture_output=True,
                               text=True).stdout.strip(), w in mapped) for w in search()]


def _request_close(window_id):
    """What a window manager sends for the close button: WM_DELETE_WINDOW."""
    display = Xlib.display.Display()
    try:
        window = display.create_resource_object("window", window_id)
        protocols = display.intern_atom("WM_PROTOCOLS")
        delete = display.intern_atom("WM_DELETE_WINDOW")
        event = Xlib.protocol.event.ClientMessage(
            window=window, client_type=protocols, data=(32, [delete, Xlib.X.CurrentTime, 0, 0, 0]))
        window.send_event(event)
        # A round trip, so that the server has handled the request before the connection
        # closes: under load it may see the connection closed first and drop the request.
        display.sync()
    finally:
        display.close()


class Frame:
    """The pixels of one screenshot."""

    def __init__(self, width, height, rows, path=None):
        self.width, self.height, self._rows, self.path = width, height, rows, path

    def colour(self, x, y):
        """"#rrggbb" of the pixel at x, y of the screen."""
        at = y * (1 + self.width * 3) + 1 + x * 3
        return "#" + bytes(self._rows[at:at + 3]).hex()

    def save(self, path):
        xwd_png.write_png(path, self.width, self.height, self._rows)
        self.path = path


class Portal:
    """The fake desktop portal (desktop_portal.py) on the session bus."""

    def __init__(self, process):
        import dbus
        self.process = process
        self._portal = dbus.SessionBus().get_object("org.freedesktop.portal.Desktop",
                                                    "/org/freedesktop/portal/desktop")
        self._mock = dbus.Interface(self._portal, "org.freedesktop.DBus.Mock")

    def set_colour_scheme(self, value):
        """0 no preference, 1 dark, 2 light; sends SettingChanged."""
        self._mock.SetColorScheme(value)

    def stop_answering(self):
        self._mock.StopAnswering()

    def method_calls(self, method):
        """The arguments of every call of `method` so far."""
        return [arguments for _time, arguments in self._mock.GetMethodCalls(method)]


# Set by the desktop session around the tests, they would choose the application's platform
# theme and with it its file dialogs; a test names the desktop it wants.
_DESKTOP_VARIABLES = ("XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION",
                      "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID", "QT_QPA_PLATFORMTHEME",
                      "QT_STYLE_OVERRIDE")


class FakeFprintd:
    """fprintd with one reader, as tests/platform/fake_fprintd.py plays it, on a system bus of
    its own that the applications the session starts from then on use."""

    TEMPLATE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "platform",
                            "fake_fprintd.py")
    NAME = "net.reactivated.Fprint"

    def __init__(self, session, fingers):
        self.daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, text=True)
        session.helpers.append(self.daemon)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            raise E2eFailure("the system bus of the fake fprintd did not start")
        log = os.path.join(session.output, f"{session.test_name}-fprintd.log")
        self.mock = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--template", self.TEMPLATE, "--logfile", log],
            env=dict(os.environ, DBUS_SYSTEM_BUS_ADDRESS=self.address),
            stdout=subprocess.DEVNULL)
        # Ended before its bus.
        session.helpers.insert(0, self.mock)
        self.bus = dbus.bus.BusConnection(self.address)
        deadline = time.monotonic() + TIMEOUT
        while not self.bus.name_has_owner(self.NAME):
            if time.monotonic() > deadline or self.mock.poll() is not None:
                raise E2eFailure("the fake fprintd did not come up")
            time.sleep(0.1)
        self._mock = dbus.Interface(self.bus.get_object(self.NAME, "/net/reactivated/Fprint/Manager"),
                                    "org.freedesktop.DBus.Mock")
        self._mock.AddDevice(dbus.Array(fingers, signature="s"))
        session.environment["DBUS_SYSTEM_BUS_ADDRESS"] = self.address

    def state(self):
        """(claimed, verifying) of the reader."""
        claimed, verifying = self._mock.DeviceState()
        return bool(claimed), bool(verifying)

    def calls(self):
        return [str(call) for call in self._mock.DeviceCalls()]

    def wait_state(self, claimed, verifying):
        deadline = time.monotonic() + TIMEOUT
        while self.state() != (claimed, verifying):
            if time.monotonic() > deadline:
                raise E2eFailure(f"the reader is {self.state()}, not {(claimed, verifying)}; "
                                 f"calls: {self.calls()}")
            time.sleep(0.1)

    def wait_verifying(self):
        self.wait_state(True, True)

    def wait_released(self):
        self.wait_state(False, False)

    def report(self, status, done):
        """What the reader says about the finger on it, now."""
        self._mock.EmitVerifyStatus(status, done)


class OwnKeyring:
    """A second user's session on the same display, as tests/platform/with-keyring makes the
    first: a session bus of its own with a Secret Service whose login collection is unlocked, in
    a home of its own. Starts given its `environment` keep their accounts there; they are seen
    through the accessibility bus of the test's own session."""

    SECRETS = "org.freedesktop.secrets"
    ACCESSIBILITY = "org.a11y.Bus"

    def __init__(self, session, name):
        root = os.path.join(os.environ["HOME"], name)
        self.home = os.path.join(root, "home")
        runtime = os.path.join(root, "runtime")
        for folder in (self.home, runtime):
            os.makedirs(folder, mode=0o700, exist_ok=True)
        self.environment = {
            "HOME": self.home,
            "XDG_RUNTIME_DIR": runtime,
            "XDG_DATA_HOME": os.path.join(self.home, ".local", "share"),
            "XDG_CONFIG_HOME": os.path.join(self.home, ".config"),
            "XDG_CACHE_HOME": os.path.join(self.home, ".cache"),
            "XDG_SESSION_ID": name,
        }
        environment = dict(os.environ, **self.environment)
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                               env=environment, stdout=subprocess.PIPE, text=True)
        session.helpers.append(bus)
        address = bus.stdout.readline().strip()
        if not address:
            raise E2eFailure(f"the session bus of {name} did not start")
        environment["DBUS_SESSION_BUS_ADDRESS"] = address
        keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            env=environment, stdin=subprocess.PIPE, stdout=subprocess.DEVNULL)
        # Ended before its bus.
        session.helpers.insert(0, keyring)
        keyring.stdin.write(os.urandom(16).hex().encode())
        keyring.stdin.close()
        connection = dbus.bus.BusConnection(address)
        deadline = time.monotonic() + TIMEOUT
        while not connection.name_has_owner(self.SECRETS):
            if time.monotonic() > deadline or keyring.poll() is not None:
                raise E2eFailure(f"the Secret Service of {name} did not come up")
            time.sleep(0.1)
        accessibility = dbus.SessionBus().get_object("org.a11y.Bus", "/org/a11y/bus")
        accessibility_bus = str(accessibility.GetAddress(dbus_interface="org.a11y.Bus"))
        self.environment["DBUS_SESSION_BUS_ADDRESS"] = address
        # Applications ask their session bus for the accessibility bus: a stand-in answers with
        # the test session's.
        stand_in = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--session", self.ACCESSIBILITY,
             "/org/a11y/bus", self.ACCESSIBILITY], env=environment, stdout=subprocess.DEVNULL)
        session.helpers.insert(0, stand_in)
        deadline = time.monotonic() + TIMEOUT
        while not connection.name_has_owner(self.ACCESSIBILITY):
            if time.monotonic() > deadline or stand_in.poll() is not None:
                raise E2eFailure(f"the accessibility stand-in of {name} did not come up")
            time.sleep(0.1)
        mock = dbus.Interface(connection.get_object(self.ACCESSIBILITY, "/org/a11y/bus"),
                              "org.freedesktop.DBus.Mock")
        mock.AddMethod(self.ACCESSIBILITY, "GetAddress", "", "s", f"ret = {accessibility_bus!r}")
        mock.AddProperties("org.a11y.Status", {"IsEnabled": True, "ScreenReaderEnabled": True})


class Session:
    """The executable and a folder for screenshots; each start is a new process."""

    def __init__(self, executable, output_folder, test_name=None):
        self.executable = executable
        self.output = output_folder
        self.test_name = test_name or os.path.splitext(os.path.basename(sys.argv[0]))[0]
        self.apps = []
        self.helpers = []
        # Set for every start, over the environment of the run.
        self.environment = {}
        self._shots = 0
        os.makedirs(self.output, exist_ok=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for app in self.apps:
            if app.process.poll() is None:
                app.process.kill()
                app.process.wait()
        for process in self.helpers:
            if process.poll() is None:
                process.kill()
                process.wait()
        return False

    def own_keyring(self, name):
        """Another user's session bus and keyring (OwnKeyring) for the starts given its
        environment."""
        return OwnKeyring(self, name)

    def fake_fprintd(self, fingers):
        """A fingerprint reader holding the current user's `fingers`, for the starts to come."""
        return FakeFprintd(self, fingers)

    def environment_for(self, env=None):
        """The environment of a start, with `env` over it."""
        environment = {name: value for name, value in os.environ.items()
                       if name not in _DESKTOP_VARIABLES}
        environment.update(self.environment)
        environment["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
        environment["LC_ALL"] = "C.UTF-8"
        environment.update(env or {})
        return environment

    def start(self, *arguments, env=None):
        """Starts the executable with `arguments`, and with `env` over the environment."""
        process = subprocess.Popen([self.executable, *arguments], env=self.environment_for(env))
        app = App(self, process)
        self.apps.append(app)
        app._wait_window()
        return app

    def clipboard(self):
        """The system clipboard's text, or None when nobody offers one."""
        # A request that crosses the owner's change of the clipboard can go unanswered, and
        # xclip would wait for it forever: ask again.
        for _ in range(5):
            try:
                result = subprocess.run(["xclip", "-selection", "clipboard", "-out"],
                                        capture_output=True, timeout=2)
            except subprocess.TimeoutExpired:
                continue
            return result.stdout.decode("utf-8") if result.returncode == 0 else None
        raise E2eFailure("the clipboard's owner does not answer")

    def clipboard_targets(self):
        """The formats the clipboard's owner offers (TARGETS), empty when nobody owns it."""
        for _ in range(5):
            try:
                result = subprocess.run(["xclip", "-selection", "clipboard", "-out", "-t",
                                         "TARGETS"], capture_output=True, timeout=2)
            except subprocess.TimeoutExpired:
                continue
            return result.stdout.decode("utf-8").split() if result.returncode == 0 else []
        raise E2eFailure("the clipboard's owner does not answer")

    def copy_elsewhere(self, text):
        """Puts `text` on the clipboard as another program would; it offers it until someone
        else takes the clipboard over."""
        process = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet"],
                                   stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        self.helpers.append(process)
        process.stdin.write(text.encode("utf-8"))
        process.stdin.close()
        deadline = time.monotonic() + TIMEOUT
        while self.clipboard() != text:
            if time.monotonic() > deadline:
                raise E2eFailure("xclip did not take the clipboard")
            time.sleep(0.05)

    def screen_locker(self, active):
        """What the desktop's screen locker announces on the (private) session bus."""
        subprocess.run(["gdbus", "emit", "--session", "--object-path",
                        "/org/freedesktop/ScreenSaver", "--signal",
                        "org.freedesktop.ScreenSaver.ActiveChanged",
                        "true" if active else "false"], check=True, capture_output=True)

    def start_portal(self, **parameters):
        """A fake desktop portal on the session bus (desktop_portal.py names the parameters),
        until the session ends."""
        template = os.path.join(os.path.dirname(os.path.abspath(__file__)), "desktop_portal.py")
        process = subprocess.Popen(
            ["/usr/bin/python3", "-m", "dbusmock", "--session", "--template", template,
             "-p", json.dumps(parameters)], stdout=subprocess.DEVNULL)
        self.helpers.append(process)
        subprocess.run(["gdbus", "wait", "--session", "--timeout", str(int(TIMEOUT)),
                        "org.freedesktop.portal.Desktop"], check=True)
        return Portal(process)

    def screenshot(self, name):
        return self.grab(name).path

    def grab(self, name=None):
        """The screen now; with a name, also kept as a numbered PNG."""
        dump = subprocess.run(["xwd", "-root", "-silent"], check=True,
                              capture_output=True).stdout
        frame = Frame(*xwd_png.read_xwd(dump))
        if name:
            self._shots += 1
            frame.save(os.path.join(self.output, f"{self.test_name}-{self._shots:02d}-{name}.png"))
        return frame
