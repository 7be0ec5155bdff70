"""Starts an installed quenvo-auth (run by tests/e2e/run), waits for the PIN set-up screen, which
shows only once the installed module folder has been found and loaded, and adds an account from
a picture, which only the installed QR decoder's helper program can read. The window's class is
the desktop file's StartupWMClass, by which a desktop shows it with its name and icon."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import qr_screenshot  # noqa: E402
from quenvo_e2e import E2eFailure, Session  # noqa: E402

PIN = "530418"
LINK = "otpauth://totp/Instalacja:jan?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&issuer=Instalacja"

with Session(sys.argv[1], sys.argv[2], test_name=os.environ.get("QUENVO_SHOT_NAME")) as session:
    picture = qr_screenshot.write(LINK, os.path.join(os.environ["HOME"], "kod.png"))
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.screenshot("setup")
    window_class = subprocess.run(["xprop", "-id", app.window_id, "WM_CLASS"], check=True,
                                  capture_output=True, text=True).stdout
    if '"quenvo-auth"' not in window_class:
        raise E2eFailure(f"the window's class is not the desktop file's: {window_class}")

    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.click("Dodaj pierwsze konto")
    app.click("Kod QR z obrazu")
    app.wait_for_text("Obrazy (*.png *.jpg *.jpeg *.bmp *.gif)")
    app.key("ctrl+l")
    app.type_text(picture, delay_ms=20)
    app.key("Return")
    app.wait_for_text("Dodano: \u2068Instalacja\u2069")
    if app.close() != 0:
        raise E2eFailure("the installed quenvo-auth did not end with 0 after its window closed")
print("the installed executable started, and read an account from a picture")
