"""Fingerprint unlock through a fake fprintd on a system bus of the test's own: switched on at
PIN set-up with a finger, the lock screen unlocked by the finger after one of the reader's
requests for another try, a cancelled attempt that leaves the PIN pad, and quitting while the
reader waits. The reader is released every time."""
import sys

from quenvo_e2e import E2eFailure, Session

PIN = "135790"
PROMPT = "Przyłóż palec do czytnika"

with Session(sys.argv[1], sys.argv[2]) as session:
    reader = session.fake_fprintd(["right-index-finger"])
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    offer = app.dialog("Włączyć Odcisk palca?")
    app.screenshot("setup-offer")
    app.click("Włącz", inside=offer)
    app.dialog("Włącz odblokowanie biometrią")
    app.wait_for_text(PROMPT)
    reader.wait_verifying()
    app.screenshot("setup-prompt")
    reader.report("verify-match", True)
    app.wait_for_text("Nie masz jeszcze kont")
    reader.wait_released()

    # The lock screen asks for the finger as soon as it is shown.
    app.click("Zablokuj")
    prompt = app.dialog("Odblokuj Quenvo Auth")
    app.wait_for_text(PROMPT, inside=prompt)
    reader.wait_verifying()
    reader.report("verify-retry-scan", False)
    app.wait_for_text("Przesuń palec jeszcze raz")
    app.screenshot("lock-retry")
    reader.report("verify-match", True)
    app.wait_for_text("Nie masz jeszcze kont")
    app.wait_gone(PROMPT)
    reader.wait_released()

    # Cancelled: the PIN pad is there, and the reader is free.
    app.click("Zablokuj")
    prompt = app.dialog("Odblokuj Quenvo Auth")
    reader.wait_verifying()
    app.click("Anuluj", inside=prompt)
    app.wait_gone(PROMPT)
    reader.wait_released()
    app.wait_for_text("Wpisz PIN")
    app.screenshot("lock-cancelled")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")

    # Closed while the reader waits for a finger that never comes.
    app.click("Zablokuj")
    app.dialog("Odblokuj Quenvo Auth")
    reader.wait_verifying()
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
    reader.wait_released()
print("end to end: fingerprint set-up, unlock, cancel and quit passed")
