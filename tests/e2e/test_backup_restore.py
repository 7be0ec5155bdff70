"""Two accounts exported into a backup through the real save dialog, everything wiped from
the settings, a new PIN, and both accounts restored from the file through the real open
dialog, with their codes against oathtool."""
import glob
import os
import re
import subprocess
import sys
import time

import pyatspi

from quenvo_e2e import E2eFailure, Session, first_with_role

FIRST_PIN = "864209"
SECOND_PIN = "736251"
PASSWORD = "hasło do kopii"
ACCOUNTS = {
    # The RFC 4226 and RFC 6238 test keys.
    "Bank": "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ",
    "Poczta": "JBSWY3DPEHPK3PXP",
}
EMPTY = "Nie masz jeszcze kont"
SAVED = ("Zapisano zaszyfrowaną kopię. Przechowuj hasło osobno: bez niego kopii nie da się "
         "odtworzyć.")
RESTORED = "Przywrócono konta: 2."


def link(issuer, key):
    return f"otpauth://totp/{issuer}:jan%40example.com?secret={key}&issuer={issuer}"


def tile(issuer):
    return f"{issuer} jan@example.com, kod "


def codes_between(key, start, end):
    steps = range(int(start) // 30, int(end) // 30 + 1)
    return {subprocess.run(["oathtool", "--totp", "-b", key, "-N", f"@{step * 30}"],
                           check=True, capture_output=True, text=True).stdout.strip()
            for step in steps}


def expect_accounts(app):
    """Both rows shown, each with its account's current code."""
    deadline = time.monotonic() + 10
    while True:
        before = time.time() - 1
        labels = {issuer: app.find(tile(issuer), exact=False) for issuer in ACCOUNTS}
        if all(labels.values()):
            break
        if time.monotonic() > deadline:
            app.screenshot("failure")
            raise E2eFailure(f"not every account is listed: {app.shown()!r}")
        time.sleep(0.2)
    for issuer, node in labels.items():
        match = re.fullmatch(re.escape(tile(issuer)) + r"([\d ]+)\. Stuknij, aby skopiować\.",
                             node.name)
        if match is None:
            raise E2eFailure(f"the row of {issuer} shows no code: {node.name!r}")
        code = match.group(1).replace(" ", "")
        if code not in codes_between(ACCOUNTS[issuer], before, time.time()):
            raise E2eFailure(f"the code of {issuer} is not oathtool's for the current time")


def set_pin(app, pin):
    app.wait_for_text("Ustaw PIN")
    app.type_text(pin)
    app.wait_for_text("Powtórz PIN")
    app.type_text(pin)
    app.wait_for_text(EMPTY)


def add_account(app, issuer, key, first):
    app.click("Dodaj pierwsze konto" if first else "Dodaj")
    app.click("Wklej link otpauth://")
    dialog = app.dialog("Wklej link")
    app.wait_focused(first_with_role(dialog, pyatspi.ROLE_TEXT))
    app.type_text(link(issuer, key), delay_ms=20)
    app.click("Dodaj", inside=dialog)
    app.wait_for_text("Dodano: " + issuer)
    app.wait_gone("Dodano: " + issuer)


def tab_to(app, text):
    """Moves the keyboard down the list until the row named `text` is in view."""
    for _ in range(30):
        if app.find(text) is not None:
            return
        app.key("Tab")
        time.sleep(0.1)
    raise E2eFailure(f"Tab never reaches {text!r}: {app.shown()!r}")


def password_field(app, index):
    """The dialog's `index`th masked field, once it has the keyboard."""
    dialog = app.dialog("Hasło do kopii zapasowej")
    deadline = time.monotonic() + 10
    while True:
        fields = [node for node in _descendants(dialog)
                  if node.getRole() == pyatspi.ROLE_PASSWORD_TEXT]
        if len(fields) > index:
            return dialog, app.wait_focused(fields[index])
        if time.monotonic() > deadline:
            raise E2eFailure(f"the password dialog has {len(fields)} masked fields")
        time.sleep(0.1)


def _descendants(node):
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from _descendants(child)


with Session(sys.argv[1], sys.argv[2]) as session:
    home = os.environ["HOME"]
    app = session.start()
    set_pin(app, FIRST_PIN)
    add_account(app, "Bank", ACCOUNTS["Bank"], first=True)
    add_account(app, "Poczta", ACCOUNTS["Poczta"], first=False)
    expect_accounts(app)

    # The backup: the password twice, Enter in each field; the suggested name, saved.
    app.click("Ustawienia")
    app.click("Eksportuj zaszyfrowaną kopię", exact=False)
    password_field(app, 0)
    app.type_text(PASSWORD)
    app.key("Return")
    password_field(app, 1)
    app.type_text(PASSWORD)
    app.screenshot("backup-password")
    app.key("Return")
    app.wait_for_text("Zapisz plik")
    app.wait_for_text("Nazwa pliku")
    app.screenshot("save-dialog")
    app.click("Zapisz")
    app.wait_for_text(SAVED)
    app.wait_gone("Hasło do kopii zapasowej")
    app.screenshot("backup-saved")
    saved = glob.glob(os.path.join(home, "**", "quenvo-auth-kopia-*.quenvobackup"),
                      recursive=True)
    if len(saved) != 1:
        raise E2eFailure(f"expected one backup file under the home folder, found {saved!r}")
    backup = saved[0]
    today = time.strftime("%Y-%m-%d")
    if os.path.basename(backup) != f"quenvo-auth-kopia-{today}.quenvobackup":
        raise E2eFailure(f"the backup is named {os.path.basename(backup)!r}")
    app.wait_gone(SAVED)

    # Everything wiped from the settings; a new PIN.
    tab_to(app, "Usuń wszystkie dane")
    app.click("Usuń wszystkie dane")
    wipe = app.dialog("Usunąć wszystkie dane?")
    app.click("Usuń wszystko", inside=wipe)
    set_pin(app, SECOND_PIN)

    # Restored from the file, chosen by typing its path into the open dialog.
    app.click("Ustawienia")
    app.click("Przywróć z kopii")
    app.wait_for_text("Wybierz plik")
    app.key("ctrl+l")
    app.type_text(backup, delay_ms=20)
    app.key("Return")
    password_field(app, 0)
    app.type_text(PASSWORD)
    app.key("Return")
    app.wait_for_text(RESTORED)
    app.wait_gone("Hasło do kopii zapasowej")
    app.screenshot("restored")
    app.click("Wstecz")
    expect_accounts(app)
    app.screenshot("accounts-restored")
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
print("end to end: a backup exported, everything wiped, and the accounts restored from it")
