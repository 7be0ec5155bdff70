"""Every screen, dialog and sheet as a screen reader meets it: in the accessibility tree of each,
every control that can take the keyboard focus has a role and a Polish name."""
import sys
import time

import pyatspi

from quenvo_e2e import E2eFailure, Session, _name, _walk

PIN = "592648"
LINK = "otpauth://totp/Bank:anna?secret=JBSWY3DPEHPK3PXP&issuer=Bank"
ROW = "Bank anna, kod "
# The RFC 4226 key: codes 755224, 287082 for the counters 0 and 1.
COUNTER_LINK = "otpauth://hotp/Licznik:jan?secret=GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ&counter=0"
COUNTER_ROW = "Licznik jan, kod "
# What a control named in English (Qt's own texts, untranslated) would say.
ENGLISH = {"cancel", "open", "save", "close", "back", "yes", "no", "clear", "menu", "apply",
           "done", "next", "previous", "search", "delete", "remove", "ok, cancel"}
NO_ROLE = {pyatspi.ROLE_INVALID, pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_FILLER,
           pyatspi.ROLE_REDUNDANT_OBJECT}

walked = []
# Every screen's problems, reported together at the end.
found = []


def path(node):
    """Where a node sits: its ancestors' roles and names."""
    steps = []
    node = node.parent
    while node is not None and len(steps) < 6:
        steps.append(f"{node.getRoleName()} {_name(node)!r}".strip())
        node = node.parent
    return " < ".join(steps)


def check(app, where):
    """Every showing, focusable control named in Polish and with a role."""
    problems = []
    controls = 0
    for node in _walk(app.accessible()):
        try:
            state = node.getState()
            role = node.getRole()
        except Exception:
            continue
        if not (state.contains(pyatspi.STATE_SHOWING) and state.contains(pyatspi.STATE_FOCUSABLE)):
            continue
        controls += 1
        name = _name(node).strip()
        if role in NO_ROLE:
            problems.append(f"{name!r} has no role ({node.getRoleName()})")
        # Qt 6.4's bridge gives a password field no name, whatever its Accessible.name; the
        # views' tests check the name there.
        if not name and role == pyatspi.ROLE_PASSWORD_TEXT:
            continue
        if not name:
            problems.append(f"a {node.getRoleName()} in {path(node)} has no name")
        elif name.lower() in ENGLISH:
            problems.append(f"a {node.getRoleName()} is named in English: {name!r}")
    if controls == 0:
        problems.append("nothing can take the focus")
    if problems:
        app.screenshot(f"problems-{where.replace(' ', '-')}")
        found.append(f"{where}: " + "; ".join(problems))
    walked.append(f"{where} ({controls})")


def walk_dialog(app, title, where, close_key="Escape"):
    app.dialog(title)
    check(app, where)
    app.key(close_key)
    app.wait_gone(title)
    app.wait_popups_closed()


def press(app, text):
    """A settings row by the start of its name, through its accessible press action: lower
    rows lie below the fold."""
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        for node in _walk(app.accessible()):
            if _name(node).startswith(text):
                actions = node.queryAction()
                for i in range(actions.nActions):
                    if actions.getName(i).lower() in ("press", "click"):
                        actions.doAction(i)
                        return
        time.sleep(0.1)
    raise E2eFailure(f"no row {text!r} to press")


def back(app, title):
    app.click("Wstecz")
    app.wait_gone(title)


with Session(sys.argv[1], sys.argv[2]) as session:
    app = session.start()
    app.wait_for_text("Ustaw PIN")
    check(app, "PIN set-up")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text("Nie masz jeszcze kont")
    check(app, "accounts, empty")

    app.key("ctrl+n")
    app.wait_for_text("Wklej link otpauth://")
    check(app, "add-account sheet")
    app.click("Wpisz klucz ręcznie")
    app.wait_for_text("Dodaj ręcznie")
    check(app, "manual entry")
    back(app, "Dodaj ręcznie")

    app.click("Dodaj pierwsze konto")
    app.click("Wklej link otpauth://")
    app.dialog("Wklej link")
    check(app, "paste dialog")
    app.type_text(LINK, delay_ms=10)
    app.key("Return")
    app.wait_for_text(ROW, exact=False)
    app.wait_popups_closed()
    check(app, "accounts with a row")

    app.type_text("b")
    app.wait_for_text("Szukaj")
    check(app, "accounts while searching")
    app.key("Escape")
    app.wait_gone("Szukaj")

    app.key("Down")
    app.key("Menu")
    app.wait_for_text("Zmień nazwę")
    check(app, "account menu")
    app.key("Escape")
    app.wait_gone("Zmień nazwę")
    app.wait_popups_closed()
    app.key("F2")
    walk_dialog(app, "Zmień nazwę", "rename dialog")
    app.key("Delete")
    walk_dialog(app, "Usunąć „\u2068Bank\u2069”?", "delete question")

    app.key("ctrl+n")
    app.click("Wklej link otpauth://")
    app.dialog("Wklej link")
    app.type_text(LINK, delay_ms=10)
    app.key("Return")
    walk_dialog(app, "To konto już jest", "duplicate question")

    app.click("Ustawienia")
    app.wait_for_text("Bezpieczeństwo")
    check(app, "settings")
    press(app, "Blokuj po wyjściu z aplikacji")
    walk_dialog(app, "Blokuj po wyjściu z aplikacji", "auto-lock dialog")
    press(app, "Zmień PIN")
    app.wait_for_text("Wpisz obecny PIN", exact=False)
    check(app, "PIN change")
    back(app, "Wpisz obecny PIN")

    press(app, "Wyślij konta na inne urządzenie")
    app.wait_for_text("Wybierz konta, które chcesz przenieść na drugie urządzenie.")
    check(app, "transfer send, choice")
    app.click("Dalej (1)")
    walk_dialog(app, "Przenieść konta (1)?", "transfer question")
    back(app, "Wybierz konta, które chcesz przenieść na drugie urządzenie.")
    press(app, "Odbierz konta z innego urządzenia")
    app.wait_for_text("Odbierz konta")
    check(app, "transfer receive")
    back(app, "Otwórz plik .quenvoauth lub obraz z kodem QR")

    press(app, "Eksportuj zaszyfrowaną kopię")
    walk_dialog(app, "Hasło do kopii zapasowej", "backup password")
    press(app, "Usuń wszystkie dane")
    walk_dialog(app, "Usunąć wszystkie dane?", "erase question")

    press(app, "Informacje prawne")
    app.wait_for_text("Wydawca")
    check(app, "legal")
    press(app, "Polityka prywatności")
    app.wait_gone("Wydawca")
    check(app, "privacy policy")
    app.click("Wstecz")
    press(app, "Licencje oprogramowania open source")
    app.wait_gone("Wydawca")
    check(app, "licences")
    app.click("Wstecz")
    app.wait_for_text("Wydawca")
    back(app, "Wydawca")
    back(app, "Bezpieczeństwo")

    # The row's actions for a screen reader: press copies, increase gives the next code of a
    # counter-based account.
    app.key("ctrl+n")
    app.click("Wklej link otpauth://")
    app.dialog("Wklej link")
    app.type_text(COUNTER_LINK, delay_ms=10)
    app.key("Return")
    counter_row = app.wait_for_text(COUNTER_ROW + "7 5 5 2 2 4", exact=False)
    actions = counter_row.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    if "Press" not in names or "Increase" not in names:
        raise E2eFailure(f"the counter row offers {names!r}")
    actions.doAction(names.index("Increase"))
    app.wait_for_text(COUNTER_ROW + "2 8 7 0 8 2", exact=False)
    counter_row = app.find(COUNTER_ROW, exact=False)
    actions = counter_row.queryAction()
    actions.doAction([actions.getName(i) for i in range(actions.nActions)].index("Press"))
    app.wait_for_text("Skopiowano kod. Schowek zostanie wyczyszczony za 30\u00a0s.")
    if session.clipboard() != "287082":
        raise E2eFailure("pressing the row copied something else than its code")
    app.wait_popups_closed()

    app.key("ctrl+l")
    app.wait_for_text("Wpisz PIN")
    check(app, "lock screen")
    app.type_text(PIN)
    app.wait_for_text(ROW, exact=False)
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")
if found:
    raise E2eFailure("\n".join(found))
print("end to end: the accessibility tree of", len(walked), "screens:", ", ".join(walked))
