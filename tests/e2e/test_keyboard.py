"""The keyboard alone, as xdotool sends it: PIN set-up, two accounts added through Ctrl+N and the
paste dialog, typing to search, Enter copying the code found (the clipboard offering the hint
that keeps it out of clipboard histories), the arrows and F2 renaming, Delete and its question,
Ctrl+L locking and the PIN unlocking. No pointer moves."""
import subprocess
import sys
import time

import pyatspi

from quenvo_e2e import E2eFailure, Session, first_with_role, text_of

PIN = "246801"
KEY = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ"
LINKS = {
    "GitHub": "otpauth://totp/GitHub:jan?secret=" + KEY + "&issuer=GitHub",
    "Bank": "otpauth://totp/Bank:anna?secret=JBSWY3DPEHPK3PXP&issuer=Bank",
}
COPIED = "Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s."


def row_name(issuer, name):
    return f"{issuer} {name}, kod "


def wait_for(condition, what, app):
    deadline = time.monotonic() + 20
    while not condition():
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"{what}; shown: {app.shown()!r}")
        time.sleep(0.05)


def code_now():
    now = time.time()
    return {subprocess.run(["oathtool", "--totp", "-b", KEY, "-N", f"@{int(t)}"], check=True,
                           capture_output=True, text=True).stdout.strip()
            for t in (now - 1, now)}


def add_by_keyboard(app, issuer):
    app.key("ctrl+n")
    first = app.wait_for_text("Kod QR z obrazu")
    app.wait_focused(first)
    app.key("Down")
    app.wait_focused(app.wait_for_text("Wklej link otpauth://"))
    app.key("Return")
    field = app.wait_for_text("Link otpauth://")
    app.wait_focused(field)
    app.type_text(LINKS[issuer], delay_ms=10)
    wait_for(lambda: text_of(field) == LINKS[issuer], "the link did not arrive", app)
    app.key("Return")
    app.wait_for_text(f"Dodano: \u2068{issuer}\u2069")
    app.wait_popups_closed()


with Session(sys.argv[1], sys.argv[2]) as session:
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")

    add_by_keyboard(app, "GitHub")
    app.wait_for_text(row_name("GitHub", "jan"), exact=False)
    add_by_keyboard(app, "Bank")
    app.wait_for_text(row_name("Bank", "anna"), exact=False)
    app.screenshot("two-accounts")

    # Two accounts: no search field until a letter is typed on the list.
    if app.find("Szukaj") is not None:
        raise E2eFailure("the search field shows with two accounts")
    app.wait_focused(first_with_role(app.accessible(), pyatspi.ROLE_LIST))
    app.type_text("git")
    search = app.wait_for_text("Szukaj")
    app.wait_focused(search)
    wait_for(lambda: text_of(search) == "git", "the typed search is not in the field", app)
    app.wait_gone(row_name("Bank", "anna"), exact=False)
    app.screenshot("typed-search")
    app.key("Return")
    app.wait_for_text(COPIED)
    wait_for(lambda: session.clipboard() in code_now(), "the clipboard lacks the code", app)
    targets = session.clipboard_targets()
    if "x-kde-passwordManagerHint" not in targets or "UTF8_STRING" not in targets:
        raise E2eFailure(f"the clipboard offers {targets!r}")

    # Escape ends the search; Down rings the first row, F2 renames it.
    app.key("Escape")
    app.wait_gone("Szukaj")
    app.wait_for_text(row_name("Bank", "anna"), exact=False)
    app.key("Down")
    app.wait_focused(app.wait_for_text(row_name("GitHub", "jan"), exact=False))
    app.screenshot("row-focused")
    app.key("F2")
    issuer = app.wait_for_text("Serwis")
    app.wait_focused(issuer)
    app.key("ctrl+a")
    app.type_text("GitLab")
    wait_for(lambda: text_of(issuer) == "GitLab", "the new name is not in the field", app)
    app.key("Return")
    renamed = app.wait_for_text(row_name("GitLab", "jan"), exact=False)
    app.wait_focused(renamed)

    # Delete asks first; the question starts on "Anuluj", Tab reaches "Usuń".
    app.key("Delete")
    dialog = app.dialog("Usunąć „\u2068GitLab\u2069”?")
    app.wait_focused(app.wait_for_text("Anuluj", inside=dialog))
    app.screenshot("delete-question")
    app.key("Tab")
    app.wait_focused(app.wait_for_text("Usuń", inside=dialog))
    app.key("Return")
    app.wait_gone(row_name("GitLab", "jan"), exact=False)
    app.wait_for_text(row_name("Bank", "anna"), exact=False)
    app.wait_popups_closed()

    app.key("ctrl+l")
    app.wait_for_text("Wpisz PIN")
    app.type_text(PIN)
    app.wait_for_text(row_name("Bank", "anna"), exact=False)
    app.screenshot("unlocked")
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
print("end to end: the keyboard alone passed")
