"""First start, set-up of the PIN on the keyboard, locking and unlocking, a restart at the lock
screen, and a lock-out after five wrong PINs that survives a restart."""
import sys
import time

from quenvo_e2e import E2eFailure, Session

PIN = "135790"
WRONG = "000001"
LOCKOUT = "Zbyt wiele błędnych prób"

with Session(sys.argv[1], sys.argv[2]) as session:
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.screenshot("setup")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")
    app.screenshot("accounts")

    app.click("Zablokuj")
    app.wait_for_text("Wpisz PIN")
    app.wait_gone("Nie masz jeszcze kont")
    app.screenshot("locked")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")

    # The session's screen lock sends the application to the background; with the auto-lock
    # delay of a first start (0) the return locks it.
    session.screen_locker(True)
    app.wait_for_text("Nie masz jeszcze kont")
    time.sleep(0.5)
    app.screenshot("session-locked-cover")
    session.screen_locker(False)
    app.wait_for_text("Wpisz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")

    app = session.start()
    app.wait_for_text("Wpisz PIN")
    app.screenshot("restart-locked")
    # Each answer is waited for: digits typed while a PIN is being checked are not taken.
    answers = ["Błędny PIN. Pozostało prób przed przerwą: 4.",
               "Błędny PIN. Pozostało prób przed przerwą: 3.",
               "Błędny PIN. Pozostało prób przed przerwą: 2.",
               "Błędny PIN. Jeszcze 1 próba przed przerwą."]
    for answer in answers:
        app.type_text(WRONG)
        app.wait_for_text(answer)
    app.type_text(WRONG)
    app.wait_for_text(LOCKOUT, exact=False)
    app.screenshot("locked-out")
    app.close()

    app = session.start()
    app.wait_for_text(LOCKOUT, exact=False)
    app.screenshot("restart-locked-out")
    app.close()
print("end to end: PIN set-up, lock, unlock, restart and lock-out passed")
