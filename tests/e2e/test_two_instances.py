"""Two windows of one user over one keyring. Within a session a second start brings the first
window to the front and ends with 0, showing no window of its own. Two sessions each have a
window; accounts added in both in turn are all kept, and a window whose list another had
changed says that it saved its change on the newer list."""
import subprocess
import sys
import time

import pyatspi
import Xlib.display

from quenvo_e2e import TIMEOUT, E2eFailure, Session, first_with_role, text_of

PIN = "246813"
KEY = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
NEWER = "Lista kont zmieniła się w innym oknie; zapisano zmianę na aktualnej liście."
FIRST_SESSION = {"XDG_SESSION_ID": "e2e1"}
SECOND_SESSION = {"XDG_SESSION_ID": "e2e2"}


def link(issuer):
    return f"otpauth://totp/{issuer}:jan?secret={KEY}&issuer={issuer}"


def focused_window():
    display = Xlib.display.Display()
    try:
        focus = display.get_input_focus().focus
        return focus if isinstance(focus, int) else focus.id
    finally:
        display.close()


def add(session, app, issuer):
    """Adds an account by pasting its link; waits for the window to announce it."""
    # The windows lie over each other, and clicks land on the one on top.
    subprocess.run(["xdotool", "windowraise", app.window_id], check=True)
    app.focus()
    app.wait_for_text("Zablokuj")
    session.copy_elsewhere(link(issuer))
    # The empty list has a button of its own.
    app.click("Dodaj pierwsze konto" if app.find("Dodaj pierwsze konto") else "Dodaj")
    app.click("Wklej link otpauth://")
    dialog = app.dialog("Wklej link")
    field = app.wait_focused(first_with_role(dialog, pyatspi.ROLE_TEXT))
    app.key("ctrl+v")
    deadline = time.monotonic() + TIMEOUT
    while text_of(field) != link(issuer):
        if time.monotonic() > deadline:
            raise E2eFailure("the link did not arrive in the paste dialog")
        time.sleep(0.1)
    app.click("Dodaj", inside=dialog)
    app.wait_for_text(f"Dodano: \u2068{issuer}\u2069")


def listed(app):
    return sorted(node.name.split(" ", 1)[0]
                  for node in app.find_all(" jan, kod ", exact=False))


with Session(sys.argv[1], sys.argv[2]) as session:
    first = session.start(env=FIRST_SESSION)
    first.wait_for_text("Ustaw PIN")
    first.type_text(PIN)
    first.wait_for_text("Powtórz PIN")
    first.type_text(PIN)
    first.wait_for_text("Nie masz jeszcze kont")

    other = session.start(env=SECOND_SESSION)
    other.wait_for_text("Wpisz PIN")
    other.type_text(PIN)
    other.wait_for_text("Nie masz jeszcze kont")
    other.screenshot("second-session")
    if focused_window() != int(other.window_id):
        raise E2eFailure("the second session's window does not have the focus")

    # A second start in the first session: the first window comes to the front, and the
    # start ends with 0 without a window of its own.
    started = time.monotonic()
    second = subprocess.run([session.executable], env=session.environment_for(FIRST_SESSION),
                            capture_output=True, text=True, timeout=TIMEOUT)
    if second.returncode != 0:
        raise E2eFailure(f"the second start ended with {second.returncode}: {second.stderr}")
    deadline = time.monotonic() + TIMEOUT
    while focused_window() != int(first.window_id):
        if time.monotonic() > deadline:
            raise E2eFailure("the first window did not come to the front")
        time.sleep(0.1)
    first.wait_for_text("Nie masz jeszcze kont")
    first.screenshot("raised")
    print(f"second start ended with 0 after {time.monotonic() - started:.1f} s")

    # Adding in turn: each window's list is behind what the other stored last.
    add(session, first, "Alfa")
    add(session, other, "Beta")
    other.wait_for_text(NEWER)
    other.screenshot("saved-on-newer-list")
    add(session, first, "Gamma")
    first.wait_for_text(NEWER)
    add(session, other, "Delta")
    other.wait_for_text(NEWER)
    if other.close() != 0 or first.close() != 0:
        raise E2eFailure("a window did not end with 0")

    # Every announced account is stored.
    again = session.start(env=FIRST_SESSION)
    again.wait_for_text("Wpisz PIN")
    again.type_text(PIN)
    again.wait_for_text("Alfa jan, kod ", exact=False)
    deadline = time.monotonic() + TIMEOUT
    while listed(again) != ["Alfa", "Beta", "Delta", "Gamma"]:
        if time.monotonic() > deadline:
            again.screenshot("failure")
            raise E2eFailure(f"stored after adding in turn: {listed(again)!r}")
        time.sleep(0.2)
    again.screenshot("all-stored")
    again.close()
print("end to end: one instance per session, and no account lost between two windows")
