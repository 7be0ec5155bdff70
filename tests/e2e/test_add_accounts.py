"""Adding an account from a screenshot chosen in the file dialog, its code in the list against
oathtool, copying it with a click and the clipboard emptied 30 s later (also while locked),
the same link pasted twice with both answers to the duplicate question, and both accounts
back from the store after a restart."""
import os
import re
import subprocess
import sys
import time

import pyatspi

import qr_screenshot
from quenvo_e2e import E2eFailure, Session, first_with_role, text_of

PIN = "908172"
KEY = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"  # the RFC 4226 test key
LINK = ("otpauth://totp/Przyk%C5%82ad:jan%40example.com?secret=" + KEY +
        "&issuer=Przyk%C5%82ad")
TILE = "Przykład jan@example.com, kod "
COPIED = "Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s."
ADDED = "Dodano: \u2068Przykład\u2069"
DUPLICATE = "To konto już jest"
DUPLICATE_TEXT = "„\u2068Przykład\u2069” z tym samym kluczem jest już na liście. Dodać mimo to?"
ACCOUNTS = "Nie masz jeszcze kont"


def codes_between(start, end):
    """oathtool's codes for every time step from `start` to `end` (seconds since the epoch)."""
    steps = range(int(start) // 30, int(end) // 30 + 1)
    return {subprocess.run(["oathtool", "--totp", "-b", KEY, "-N", f"@{step * 30}"],
                           check=True, capture_output=True, text=True).stdout.strip()
            for step in steps}


def shown_codes(app):
    """The codes of the rows on screen, read from their labels, and when they were read."""
    # The screen takes up a new second within a quarter of a second after it begins.
    before = time.time() - 1
    labels = [node.name for node in app.find_all(TILE, exact=False)]
    codes = [re.fullmatch(re.escape(TILE) + r"([\d ]+)\. Stuknij, aby skopiować\.",
                          label).group(1).replace(" ", "") for label in labels]
    return codes, codes_between(before, time.time())


def expect_rows(app, count):
    deadline = time.monotonic() + 5
    while len(app.find_all(TILE, exact=False)) != count:
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"expected {count} account rows, shown: {app.shown()!r}")
        time.sleep(0.2)
    codes, expected = shown_codes(app)
    if not all(code in expected for code in codes):
        raise E2eFailure("a shown code is not oathtool's code for the current time step")


def paste_link(app, by_keyboard_shortcut):
    app.click("Dodaj")
    app.click("Wklej link otpauth://")
    dialog = app.dialog("Wklej link")
    field = app.wait_focused(first_with_role(dialog, pyatspi.ROLE_TEXT))
    if by_keyboard_shortcut:
        app.key("ctrl+v")
    else:
        app.type_text(LINK, delay_ms=20)
    deadline = time.monotonic() + 5
    while text_of(field) != LINK:
        if time.monotonic() > deadline:
            raise E2eFailure("the link did not arrive in the paste dialog")
        time.sleep(0.1)
    app.screenshot("pasted" if by_keyboard_shortcut else "typed")
    app.click("Dodaj", inside=dialog)
    duplicate = app.dialog(DUPLICATE)
    app.wait_for_text(DUPLICATE_TEXT, inside=duplicate)
    return duplicate


with Session(sys.argv[1], sys.argv[2]) as session:
    pictures = os.path.join(os.environ["HOME"], "Obrazy")
    os.makedirs(pictures, exist_ok=True)
    screenshot = qr_screenshot.write(LINK, os.path.join(pictures, "Zrzut ekranu.png"))

    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text(ACCOUNTS)

    # The image, chosen by typing its path into the file dialog's location field.
    app.click("Dodaj pierwsze konto")
    app.wait_for_text("Kod QR z obrazu")
    app.screenshot("add-options")
    app.click("Kod QR z obrazu")
    app.wait_for_text("Obrazy (*.png *.jpg *.jpeg *.bmp *.gif)")
    app.key("ctrl+l")
    app.type_text(screenshot, delay_ms=20)
    app.screenshot("file-dialog")
    app.key("Return")
    app.wait_for_text(ADDED)
    app.wait_gone(ACCOUNTS)
    expect_rows(app, 1)
    app.screenshot("added-from-image")
    app.wait_gone(ADDED)

    # The same link from the clipboard: "Nie" adds nothing and says nothing.
    session.copy_elsewhere(LINK)
    duplicate = paste_link(app, by_keyboard_shortcut=True)
    app.screenshot("duplicate-question")
    app.click("Nie", inside=duplicate)
    app.wait_gone(DUPLICATE)
    time.sleep(1)
    if app.find(ADDED) is not None:
        raise E2eFailure("declining the duplicate still announced an account")
    expect_rows(app, 1)

    # Copy with a click; the clipboard has the code shown.
    clicked = time.time()
    app.click(TILE, exact=False)
    app.wait_for_text(COPIED)
    copied = time.time()
    app.screenshot("copied")
    if session.clipboard() not in codes_between(clicked - 1, copied):
        raise E2eFailure("the clipboard does not hold the account's code")
    code = session.clipboard()
    # Offered with the hint that keeps it out of clipboard managers' histories.
    targets = session.clipboard_targets()
    if "x-kde-passwordManagerHint" not in targets or "UTF8_STRING" not in targets:
        raise E2eFailure(f"the clipboard offers {targets!r}")

    # While the clearing is pending: the duplicate typed in and accepted, then the lock.
    duplicate = paste_link(app, by_keyboard_shortcut=False)
    app.click("Dodaj", inside=duplicate)
    app.wait_for_text(ADDED)
    expect_rows(app, 2)
    app.screenshot("duplicate-added")
    app.click("Zablokuj")
    app.wait_for_text("Wpisz PIN")

    while (held := session.clipboard()) != "":
        if held != code:
            raise E2eFailure("the clipboard changed to something else than empty")
        if time.time() > copied + 35:
            raise E2eFailure("the clipboard was not emptied 30 s after the copy")
        time.sleep(0.2)
    emptied = time.time()
    if emptied < clicked + 29.5:
        raise E2eFailure(f"the clipboard was emptied {emptied - clicked:.1f} s after the copy")
    print(f"clipboard emptied {emptied - clicked:.1f} s after the click that copied")

    app.type_text(PIN)
    app.wait_for_text(TILE, exact=False)
    expect_rows(app, 2)
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")

    app = session.start()
    app.wait_for_text("Wpisz PIN")
    app.type_text(PIN)
    app.wait_for_text(TILE, exact=False)
    expect_rows(app, 2)
    app.screenshot("restarted")
    app.close()
print("end to end: adding from an image and from a pasted link, copy and clearing passed")
