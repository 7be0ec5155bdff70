"""PBKDF2-HMAC-SHA256 for PIN records, written out here (RFC 8018 over RFC 2104) on top of
CPython's built-in SHA-256. Python's hashlib.pbkdf2_hmac and hmac both call the same OpenSSL
as the code under test, so they could not catch a fault in how we drive it; this shares no
code with it. Used by the tests to check records in both directions.

  pbkdf2_reference.py derive PIN SALT_BASE64 ITERATIONS   prints the 32-byte hash in Base64
  pbkdf2_reference.py record PIN                          prints a stored record (JSON)
"""
import base64
import json
import os
import sys

try:
    from _sha2 import sha256  # Python 3.12 and later
except ImportError:
    from _sha256 import sha256

BLOCK = 64


def hmac_sha256(key):
    if len(key) > BLOCK:
        key = sha256(key).digest()
    key = key.ljust(BLOCK, b"\0")
    inner = sha256(bytes(b ^ 0x36 for b in key))
    outer = sha256(bytes(b ^ 0x5C for b in key))

    def mac(message):
        i = inner.copy()
        i.update(message)
        o = outer.copy()
        o.update(i.digest())
        return o.digest()

    return mac


def derive(pin, salt, iterations, length=32):
    mac = hmac_sha256(pin.encode("utf-8"))
    out = b""
    block = 1
    while len(out) < length:
        u = mac(salt + block.to_bytes(4, "big"))
        t = int.from_bytes(u, "big")
        for _ in range(iterations - 1):
            u = mac(u)
            t ^= int.from_bytes(u, "big")
        out += t.to_bytes(32, "big")
        block += 1
    return out[:length]


def main(args):
    if args[0] == "derive":
        salt = base64.b64decode(args[2], validate=True)
        print(base64.b64encode(derive(args[1], salt, int(args[3]))).decode())
    elif args[0] == "record":
        salt = os.urandom(16)
        record = {
            "v": 1,
            "kdf": "pbkdf2-sha256",
            "salt": base64.b64encode(salt).decode(),
            "hash": base64.b64encode(derive(args[1], salt, 150000)).decode(),
            "iterations": 150000,
        }
        print(json.dumps(record, separators=(",", ":")))
    else:
        sys.exit("unknown command: " + args[0])


main(sys.argv[1:])
