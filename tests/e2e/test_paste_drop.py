"""Pictures straight from the desktop through the real window: a screenshot tool's copy pasted
with Ctrl+V and an image file dropped on the window each add their account, as a picture chosen
through "Kod QR z obrazu" does; an otpauth:// link on the clipboard opens the paste dialog
holding it."""
import os
import subprocess
import sys
import time

import qr_screenshot
import xdnd_drop
from quenvo_e2e import E2eFailure, Session

PIN = "371905"


def link(issuer):
    return f"otpauth://totp/{issuer}:jan?secret=JBSWY3DPEHPK3PXP&issuer={issuer}"


def added(issuer):
    return f"Dodano: \u2068{issuer}\u2069"


def row(issuer):
    return f"{issuer} jan, kod "


with Session(sys.argv[1], sys.argv[2]) as session:
    folder = os.path.join(os.environ["HOME"], "Obrazy")
    os.makedirs(folder, exist_ok=True)
    pasted = qr_screenshot.write(link("Schowek"), os.path.join(folder, "schowek.png"))
    dropped = qr_screenshot.write(link("Upuszczony"), os.path.join(folder, "zrzut ekranu.png"))

    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")

    # What a screenshot tool leaves on the clipboard: the PNG alone.
    tool = subprocess.Popen(["xclip", "-selection", "clipboard", "-quiet", "-t", "image/png",
                             "-i", pasted], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    session.helpers.append(tool)
    deadline = time.monotonic() + 20
    while "image/png" not in session.clipboard_targets():
        if time.monotonic() > deadline:
            raise E2eFailure("xclip did not offer the picture")
        time.sleep(0.05)
    app.key("ctrl+v")
    app.wait_for_text(added("Schowek"))
    app.wait_for_text(row("Schowek"), exact=False)
    app.screenshot("pasted-picture")
    # Gone before the next copy, so that no request crosses its handing over of the clipboard.
    tool.kill()
    tool.wait()

    x, y, width, height = app.geometry()
    if not xdnd_drop.drop_files(int(app.window_id), x + width // 2, y + height // 2, [dropped]):
        raise E2eFailure("the window refused the dropped picture")
    app.wait_for_text(added("Upuszczony"))
    app.wait_for_text(row("Upuszczony"), exact=False)
    app.screenshot("dropped-picture")

    session.copy_elsewhere("  " + link("Link") + "\n")
    app.key("ctrl+v")
    app.dialog("Wklej link")
    app.screenshot("pasted-link")
    app.key("Return")
    app.wait_for_text(added("Link"))
    app.wait_for_text(row("Link"), exact=False)
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
print("end to end: a picture pasted, a picture dropped and a link pasted each added an account")
