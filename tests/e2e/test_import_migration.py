"""Importing an export of two QR codes: the first screenshot chosen in the add sheet's image
option, which hands it to the import screen, the second in that screen's own file dialog; the
preview, "Importuj (3)", the accounts' codes against oathtool and the accounts back from the
real keyring after a restart."""
import base64
import os
import re
import subprocess
import sys
import time
import urllib.parse

import qr_screenshot
from quenvo_e2e import E2eFailure, Session

PIN = "908172"
KEYS = {"Bank": "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "Sklep": "JBSWY3DPEHPK3PXP",
        "Poczta": "KRSXG5CTMVRXEZLUKN2XAZLSKNSWG4TFOQ"}
NAMES = {"Bank": "jan", "Sklep": "żaneta", "Poczta": "ewa"}
IMPORTED = "Zaimportowano konta: 3."
ACCOUNTS = "Nie masz jeszcze kont"


def varint(value):
    # Negative int32 values travel sign-extended to 64 bits.
    value &= (1 << 64) - 1
    out = b""
    while True:
        low, value = value & 0x7F, value >> 7
        if value:
            out += bytes([low | 0x80])
        else:
            return out + bytes([low])


def field(number, data):
    if isinstance(data, int):
        return varint(number << 3) + varint(data)
    return varint(number << 3 | 2) + varint(len(data)) + data


def export_code(issuers, index, size, batch_id):
    """One code of an export, written from the format's description."""
    message = b""
    for issuer in issuers:
        secret = base64.b32decode(KEYS[issuer] + "=" * (-len(KEYS[issuer]) % 8))
        entry = (field(1, secret) + field(2, NAMES[issuer].encode()) + field(3, issuer.encode())
                 + field(4, 1) + field(5, 1) + field(6, 2))
        message += field(1, entry)
    message += field(2, 1) + field(3, size) + field(4, index) + field(5, batch_id)
    data = urllib.parse.quote(base64.b64encode(message).decode(), safe="")
    return "otpauth-migration://offline?data=" + data


def codes_of(issuer, start, end):
    steps = range(int(start) // 30, int(end) // 30 + 1)
    return {subprocess.run(["oathtool", "--totp", "-b", KEYS[issuer], "-N", f"@{step * 30}"],
                           check=True, capture_output=True, text=True).stdout.strip()
            for step in steps}


def expect_accounts(app):
    for issuer, name in NAMES.items():
        tile = f"{issuer} {name}, kod "
        node = app.wait_for_text(tile, exact=False)
        before = time.time() - 1
        shown = re.fullmatch(re.escape(tile) + r"([\d ]+)\. Stuknij, aby skopiować\.", node.name)
        if not shown or shown.group(1).replace(" ", "") not in codes_of(issuer, before,
                                                                         time.time()):
            raise E2eFailure(f"{issuer}: the code shown is not oathtool's: {node.name!r}")


def choose_file(app, path, filter_text):
    app.wait_for_text(filter_text, exact=False)
    app.key("ctrl+l")
    app.type_text(path, delay_ms=20)
    app.key("Return")


with Session(sys.argv[1], sys.argv[2]) as session:
    pictures = os.path.join(os.environ["HOME"], "Obrazy")
    os.makedirs(pictures, exist_ok=True)
    first = qr_screenshot.write(export_code(["Bank", "Sklep"], 0, 2, -99),
                                os.path.join(pictures, "Eksport 1.png"))
    second = qr_screenshot.write(export_code(["Poczta"], 1, 2, -99),
                                 os.path.join(pictures, "Eksport 2.png"))

    app = session.start()
    app.wait_for_text("Ustaw PIN")
    app.type_text(PIN)
    app.wait_for_text("Powtórz PIN")
    app.type_text(PIN)
    app.wait_for_text(ACCOUNTS)

    app.click("Dodaj pierwsze konto")
    app.click("Kod QR z obrazu")
    choose_file(app, first, "Obrazy (")
    app.wait_for_text("Importuj z innej aplikacji")
    app.wait_for_text("Brakuje jeszcze 1 z 2 kodów eksportu.", exact=False)
    app.wait_for_text("Importuj (2)")
    app.screenshot("import-first-code")

    app.click("Wybierz pliki")
    choose_file(app, second, "Pliki")
    app.wait_for_text("Importuj (3)")
    app.wait_gone("Brakuje jeszcze", exact=False)
    app.screenshot("import-preview")
    app.click("Importuj (3)")
    app.wait_for_text(IMPORTED)
    app.wait_gone(ACCOUNTS)
    expect_accounts(app)
    app.screenshot("imported")
    if app.close() != 0:
        raise E2eFailure("quenvo_auth did not end with 0 after its window closed")

    app = session.start()
    app.wait_for_text("Wpisz PIN")
    app.type_text(PIN)
    expect_accounts(app)
    app.close()
print("end to end: an export of two QR codes imported into the keyring passed")
