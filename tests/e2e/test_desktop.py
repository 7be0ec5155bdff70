"""The application in a desktop session: light or dark as the desktop portal says, live (the
colours sampled from screenshots against the theme's schemes), the portal's file dialog where
the desktop is not GTK-based (KDE), and GTK's file dialog, in Polish, where it is (GNOME)."""
import os
import pathlib
import re
import subprocess
import sys
import time

import pyatspi

import qr_screenshot
from quenvo_e2e import TIMEOUT, E2eFailure, Session, _name, _showing, _walk

PIN = "246813"
LINK = ("otpauth://totp/Przyk%C5%82ad:jan%40example.com?secret="
        "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Przyk%C5%82ad")
ADDED = "Dodano: \u2068Przykład\u2069"
DIALOG_TITLE = "Wybierz obraz z kodem QR"
SCHEMES_HEADER = (pathlib.Path(__file__).resolve().parents[2] /
                  "app" / "ui" / "theme" / "colour_schemes.h")


def schemes():
    """The light and dark schemes of the theme, role to "#rrggbb", read from its header."""
    text = SCHEMES_HEADER.read_text()
    result = {}
    for name in ("light", "dark"):
        body = re.search(name + r"Scheme\{(.*?)\};", text, re.S).group(1)
        result[name] = {role: "#" + rgb.lower()
                        for rgb, role in re.findall(r"0x[0-9A-Fa-f]{2}([0-9A-Fa-f]{6}), // (\w+)",
                                                    body)}
    return result


SCHEMES = schemes()


def close_enough(seen, expected):
    return all(abs(int(seen[i:i + 2], 16) - int(expected[i:i + 2], 16)) <= 2 for i in (1, 3, 5))


def sample(app, frame, heading):
    """Where theme roles show in solid areas: the window's surface; on the set-up or lock
    screen (`heading` its title) also a key of the PIN pad and the icon above the title."""
    x, y, _width, _height = app.geometry()
    surface = frame.colour(x + 4, y + 4)
    colours = {"surface": surface}
    if heading is None:
        return colours
    key_x, key_y, key_width, key_height = app.extents("5")
    heading_x, heading_y, heading_width, _ = app.extents(heading)
    # Between the digit and the circle's edge.
    colours["surfaceContainerHighest"] = frame.colour(key_x + key_width // 2,
                                                      key_y + key_height // 5)
    # The icon: the first run of one colour other than the surface's above the heading.
    column = heading_x + heading_width // 2
    for top in range(heading_y - 1, max(heading_y - 120, 0), -1):
        run = {frame.colour(column, top - i) for i in range(6)}
        if len(run) == 1 and surface not in run:
            colours["primary"] = run.pop()
            break
    return colours


def expect_scheme(session, app, name, shot, heading="Witaj w Quenvo Auth"):
    """Waits until the screen shows the `name` scheme's colours, and keeps a screenshot."""
    expected = SCHEMES[name]
    deadline = time.monotonic() + TIMEOUT
    while True:
        frame = session.grab()
        seen = sample(app, frame, heading)
        roles = ("surface",) if heading is None else ("surface", "surfaceContainerHighest",
                                                       "primary")
        if all(role in seen and close_enough(seen[role], expected[role]) for role in roles):
            session.grab(shot)
            return
        if time.monotonic() > deadline:
            session.grab("failure")
            raise E2eFailure(f"not the {name} scheme: seen {seen}, expected "
                             f"{ {role: expected[role] for role in seen} }")
        time.sleep(0.1)


def set_up(app):
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")


def gtk_shows(app, texts):
    """Waits until GTK's part of the process shows every one of `texts`."""
    gtk = app.toolkit_accessible("gtk")
    deadline = time.monotonic() + TIMEOUT
    while True:
        shown = {_name(node) for node in _walk(gtk) if _showing(node)}
        if all(text in shown for text in texts):
            return
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"GTK's dialog does not show {texts!r}; it shows {sorted(shown)!r}")
        time.sleep(0.2)


with Session(sys.argv[1], sys.argv[2]) as session:
    pictures = os.path.join(os.environ["HOME"], "Obrazy")
    os.makedirs(pictures, exist_ok=True)
    image = qr_screenshot.write(LINK, os.path.join(pictures, "Zrzut ekranu.png"))

    # Dark at start, then light as the desktop changes while the window is open.
    portal = session.start_portal(**{"color-scheme": 1,
                                     "file-chooser-answer": pathlib.Path(image).as_uri()})
    app = session.start(env={"XDG_CURRENT_DESKTOP": "KDE"})
    app.wait_for_text("Ustaw PIN")
    expect_scheme(session, app, "dark", "dark-at-start")
    portal.set_colour_scheme(2)
    expect_scheme(session, app, "light", "light-when-the-desktop-changes")

    # On KDE the image comes from the portal's dialog, which the fake answers with the file.
    set_up(app)
    app.click("Dodaj pierwsze konto")
    app.click("Kod QR z obrazu")
    app.wait_for_text(ADDED)
    portal.stop_answering()
    calls = portal.method_calls("OpenFile")
    if len(calls) != 1 or calls[0][1] != DIALOG_TITLE:
        raise E2eFailure(f"the portal's file chooser was not asked for the image: {calls!r}")
    filters = [(str(name).strip(), [str(pattern) for _kind, pattern in patterns])
               for name, patterns in calls[0][2]["filters"]]
    if not filters or filters[0][0] != "Obrazy" or "*.png" not in filters[0][1]:
        raise E2eFailure(f"the portal was not given the image filter: {filters!r}")
    app.screenshot("added-through-the-portal")
    # Every screen follows, not only the first one.
    portal.set_colour_scheme(1)
    expect_scheme(session, app, "dark", "accounts-dark-when-the-desktop-changes", heading=None)
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")

    # Where the desktop states no preference the palette decides, light here (Qt takes the
    # portal's preference into the palette only with the portal's platform theme, at start).
    portal.set_colour_scheme(0)
    app = session.start(env={"XDG_CURRENT_DESKTOP": "GNOME"})
    app.wait_for_text("Wpisz PIN")
    expect_scheme(session, app, "light", "no-preference-light-palette", heading="Wpisz PIN")
    portal.set_colour_scheme(1)
    expect_scheme(session, app, "dark", "dark-when-the-desktop-changes", heading="Wpisz PIN")
    portal.set_colour_scheme(0)
    expect_scheme(session, app, "light", "no-preference-again", heading="Wpisz PIN")

    # On GNOME GTK draws the dialog, in Polish, GTK's own words too.
    app.type_text(PIN)
    app.wait_for_text("Dodaj")
    app.click("Dodaj")
    app.click("Kod QR z obrazu")
    gtk_shows(app, [DIALOG_TITLE, "Anuluj", "Otwórz", "Inne położenia"])
    app.screenshot("gtk-dialog")
    dialog = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             f"^{DIALOG_TITLE}$"], check=True, capture_output=True,
                            text=True).stdout.split()[0]
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
    subprocess.run(["xdotool", "key", "--window", dialog, "Escape"], check=True)
    deadline = time.monotonic() + TIMEOUT
    while subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{DIALOG_TITLE}$"],
                         capture_output=True).returncode == 0:
        if time.monotonic() > deadline:
            raise E2eFailure("GTK's dialog did not close on Escape")
        time.sleep(0.1)
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
print("end to end: light and dark from the desktop portal, the portal's and GTK's file dialogs "
      "passed")
