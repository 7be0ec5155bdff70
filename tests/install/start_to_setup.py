"""Starts an installed quenvo-auth (run by tests/e2e/run) and waits for the PIN set-up screen,
which shows only once the installed module folder has been found and loaded. The window's
class is the desktop file's StartupWMClass, by which a desktop shows it with its name and icon."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from quenvo_e2e import E2eFailure, Session  # noqa: E402

with Session(sys.argv[1], sys.argv[2], test_name=os.environ.get("QUENVO_SHOT_NAME")) as session:
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.screenshot("setup")
    window_class = subprocess.run(["xprop", "-id", app.window_id, "WM_CLASS"], check=True,
                                  capture_output=True, text=True).stdout
    if '"quenvo-auth"' not in window_class:
        raise E2eFailure(f"the window's class is not the desktop file's: {window_class}")
    if app.close() != 0:
        raise E2eFailure("the installed quenvo-auth did not end with 0 after its window closed")
print("the installed executable started up to the PIN set-up screen")
