"""Two of three accounts moved to another device, each device a start of its own over a keyring
of its own: the sender shows the cycling QR codes, each kept as a screenshot, and saves the
file; the receiver takes the screenshots all at once in the system's file dialog (GTK's, which
chooses several), and in a second start the file, the code typed in lower case each time, and
lists exactly the two accounts with the sender's codes (against oathtool)."""
import os
import re
import shutil
import subprocess
import sys
import time
import urllib.parse

import pyatspi

from quenvo_e2e import (TIMEOUT, E2eFailure, Session, _name, _showing, _walk, first_with_role,
                        text_of, totp_codes_between, wait_window_gone, window_titled)

PIN = "528461"
ACCOUNTS = {
    # Issuer: key. Long names make a package of more than one QR code.
    "Bankowość elektroniczna": "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
    "Poczta": "JBSWY3DPEHPK3PXP",
    "Sklep internetowy": "KRUGS4ZANFZSAYJAORSXG5BAONSWG4TFOQ",
}
NAME = "jan.kowalski.z.dlugim.adresem@przyklad.example.com"
MOVED = ["Bankowość elektroniczna", "Sklep internetowy"]
SAVED = "Zapisano plik. Przenieś go na drugie urządzenie i wpisz tam kod transferu."
RECEIVED = "Dane odebrane. Wpisz kod transferu widoczny na drugim urządzeniu."
OPEN_ROW = "Otwórz plik .quenvoauth lub obraz z kodem QR"
COUNTER = re.compile(r"Kod (\d+) z (\d+) \(zmienia się sam\)")
TILE = re.compile(r"(.+) " + re.escape(NAME) + r", kod ([\d ]+)\. Stuknij, aby skopiować\.")


def link(issuer, key):
    # Typed by xdotool, which types only ASCII.
    label = urllib.parse.quote(issuer)
    return f"otpauth://totp/{label}:{NAME}?secret={key}&issuer={label}"


def set_pin(app):
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")


def add_account(app, issuer, first):
    app.click("Dodaj pierwsze konto" if first else "Dodaj")
    app.click("Wklej link otpauth://")
    dialog = app.dialog("Wklej link")
    app.wait_focused(first_with_role(dialog, pyatspi.ROLE_TEXT))
    app.type_text(link(issuer, ACCOUNTS[issuer]), delay_ms=10)
    app.click("Dodaj", inside=dialog)
    app.wait_for_text(f"Dodano: \u2068{issuer}\u2069")
    app.wait_gone(f"Dodano: \u2068{issuer}\u2069")


def counter(app):
    """(shown frame, frames) of the frame counter, or None while it is not shown."""
    for name in app.shown():
        match = COUNTER.fullmatch(name)
        if match:
            return int(match.group(1)), int(match.group(2))
    return None


def decoded_frame(path):
    """The frame index of the QR code zbarimg reads in the screenshot, or None."""
    result = subprocess.run(["zbarimg", "--quiet", "--raw", path], capture_output=True,
                            text=True)
    fields = result.stdout.strip().split("|")
    return int(fields[2]) if len(fields) == 5 and fields[0] == "KRW1" else None


def shoot_frames(session, app, folder):
    """A screenshot of each frame as it comes round, checked to show that frame's code."""
    deadline = time.monotonic() + TIMEOUT
    while counter(app) is None:
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"no frame counter: the package fits one code? {app.shown()!r}")
        time.sleep(0.05)
    total = counter(app)[1]
    shots = {}
    deadline = time.monotonic() + TIMEOUT * total
    while len(shots) < total:
        if time.monotonic() > deadline:
            raise E2eFailure(f"screenshots of frames {sorted(shots)} only, of {total}")
        shown = counter(app)
        if shown is None or shown[0] in shots:
            time.sleep(0.05)
            continue
        path = os.path.join(folder, f"Zrzut ekranu {shown[0]}.png")
        session.grab().save(path)
        # The counter may have moved on while the screen was taken, or the new code not yet
        # been drawn: the code on the picture decides.
        if decoded_frame(path) == shown[0]:
            shots[shown[0]] = path
            shutil.copy(path, os.path.join(session.output, f"{session.test_name}-frame-{shown[0]}"
                                           f"-of-{total}.png"))
        else:
            os.remove(path)
    return [shots[index] for index in sorted(shots)]


def send(session):
    """The sender: three accounts, two of them sent; the transfer code, the screenshots of the
    frames and the saved file."""
    sender = session.start()
    set_pin(sender)
    for index, issuer in enumerate(ACCOUNTS):
        add_account(sender, issuer, first=index == 0)
    sender.click("Ustawienia")
    sender.click("Wyślij konta na inne urządzenie")
    sender.wait_for_text("Dalej (3)")
    sender.click(f"Poczta, {NAME}")
    sender.click("Dalej (2)")
    confirm = sender.dialog("Przenieść konta (2)?")
    sender.click("Dalej", inside=confirm)
    code_node = sender.wait_for_text("Kod transferu: ", exact=False, timeout=TIMEOUT * 2)
    code = code_node.name[len("Kod transferu: "):].replace(" ", "")
    if not re.fullmatch(r"[A-Z2-9]{5}-[A-Z2-9]{5}", code):
        raise E2eFailure(f"the shown transfer code is {code!r}")
    sender.screenshot("sender-code")
    frames_folder = os.path.join(os.environ["HOME"], "kody")
    os.makedirs(frames_folder)
    frames = shoot_frames(session, sender, frames_folder)

    sender.click("Zapisz jako plik (np. dla komputera bez kamery)")
    sender.wait_for_text("Zapisz plik")
    sender.click("Zapisz")
    sender.wait_for_text(SAVED)
    saved = [os.path.join(folder, "konta.quenvoauth")
             for folder in (os.path.join(os.environ["HOME"], "Documents"), os.environ["HOME"])
             if os.path.exists(os.path.join(folder, "konta.quenvoauth"))]
    if len(saved) != 1:
        raise E2eFailure(f"the transfer file is not in the documents folder: {saved!r}")
    sender.screenshot("sender-saved")
    if sender.close() != 0:
        raise E2eFailure("the sender did not end with 0")
    return code, frames, saved[0]


def gtk_node(app, name, role):
    gtk = app.toolkit_accessible("gtk")
    deadline = time.monotonic() + TIMEOUT
    while True:
        for node in _walk(gtk):
            if _name(node) == name and node.getRole() == role and _showing(node):
                return node
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"GTK's dialog shows no {name!r}")
        time.sleep(0.2)


def choose_all_in_gtk_dialog(app, title, count):
    """Selects every file of the folder GTK's dialog opened in, and opens them."""
    gtk_node(app, title, pyatspi.ROLE_FILE_CHOOSER)
    dialog = window_titled(title)
    subprocess.run(["xdotool", "windowfocus", "--sync", dialog], check=True)
    # The list of files, once it lists them all, has the keyboard.
    deadline = time.monotonic() + TIMEOUT
    while True:
        rows = [node for node in _walk(app.toolkit_accessible("gtk"))
                if node.getRole() == pyatspi.ROLE_TABLE_CELL and _name(node).endswith(".png")
                and _showing(node)]
        if len({_name(node) for node in rows}) == count:
            break
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"GTK's dialog lists {sorted(_name(node) for node in rows)!r}")
        time.sleep(0.2)
    subprocess.run(["xdotool", "key", "--window", dialog, "ctrl+a"], check=True)
    app.screenshot("gtk-dialog-all-chosen")
    box = gtk_node(app, "Otwórz", pyatspi.ROLE_PUSH_BUTTON).queryComponent().getExtents(
        pyatspi.DESKTOP_COORDS)
    subprocess.run(["xdotool", "mousemove", "--sync", str(box.x + box.width // 2),
                    str(box.y + box.height // 2), "click", "1"], check=True)
    wait_window_gone(title)
    # No window manager gives the window the focus back.
    app.focus()


def listed(app):
    """issuer: shown code, for every account row."""
    rows = {}
    for name in app.shown():
        match = TILE.fullmatch(name)
        if match:
            rows[match.group(1)] = match.group(2).replace(" ", "")
    return rows


def expect_moved(app):
    """Exactly the moved accounts are listed, each with its current code."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        before = time.time() - 1
        rows = listed(app)
        if sorted(rows) == MOVED:
            break
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"listed after the transfer: {sorted(rows)!r}")
        time.sleep(0.2)
    for issuer, code in rows.items():
        if code not in totp_codes_between(ACCOUNTS[issuer], before, time.time()):
            raise E2eFailure(f"the code of {issuer} is not the sender's for the current time")


def enter_code(app, code):
    app.wait_for_text(RECEIVED, timeout=TIMEOUT * 2)
    # The field, not its label, which shows the same text.
    deadline = time.monotonic() + TIMEOUT
    while True:
        fields = [node for node in app.find_all("Kod transferu")
                  if node.getRole() == pyatspi.ROLE_TEXT]
        if fields:
            break
        if time.monotonic() > deadline:
            raise E2eFailure(f"no code field: {app.shown()!r}")
        time.sleep(0.1)
    field = app.wait_focused(fields[0])
    app.type_text(code.lower())
    deadline = time.monotonic() + TIMEOUT
    while text_of(field) != code.lower():
        if time.monotonic() > deadline:
            raise E2eFailure("the typed code did not arrive in the field")
        time.sleep(0.1)
    app.screenshot("receiver-code")
    app.key("Return")
    app.wait_for_text("Dodano konta: 2.", timeout=TIMEOUT * 2)


with Session(sys.argv[1], sys.argv[2]) as session:
    code, frames, package = send(session)

    # The screenshots, moved to the receiver's documents, chosen all at once in GTK's dialog.
    first = session.own_keyring("odbiorca1")
    documents = os.path.join(first.home, "Documents")
    os.makedirs(documents)
    for path in frames:
        shutil.copy(path, documents)
    receiver = session.start(env=dict(first.environment, XDG_CURRENT_DESKTOP="GNOME"))
    set_pin(receiver)
    receiver.click("Dodaj pierwsze konto")
    receiver.click("Przenieś z innego urządzenia")
    receiver.click(OPEN_ROW)
    choose_all_in_gtk_dialog(receiver, "Wybierz plik", len(frames))
    enter_code(receiver, code)
    expect_moved(receiver)
    receiver.screenshot("received-from-frames")
    if receiver.close() != 0:
        raise E2eFailure("the receiver did not end with 0")

    # The saved file, on another receiver, through Qt's own dialog by its path.
    second = session.own_keyring("odbiorca2")
    receiver = session.start(env=second.environment)
    set_pin(receiver)
    receiver.click("Ustawienia")
    receiver.click("Odbierz konta z innego urządzenia")
    receiver.click(OPEN_ROW)
    receiver.wait_for_text("Wybierz plik")
    receiver.key("ctrl+l")
    receiver.type_text(package, delay_ms=20)
    receiver.key("Return")
    enter_code(receiver, code)
    receiver.click("Wstecz")
    expect_moved(receiver)
    receiver.screenshot("received-from-file")
    if receiver.close() != 0:
        raise E2eFailure("the receiver did not end with 0")
print("end to end: two of three accounts moved by QR screenshots and by file, each to a "
      "keyring of its own")
