"""PBKDF2-HMAC-SHA256 for PIN records, from Python's hashlib: an implementation that shares no
code with ours, used by the tests to check records in both directions.

  pbkdf2_reference.py derive PIN SALT_BASE64 ITERATIONS   prints the 32-byte hash in Base64
  pbkdf2_reference.py record PIN                          prints a stored record (JSON)
"""
import base64
import hashlib
import json
import os
import sys


def derive(pin, salt, iterations):
    return hashlib.pbkdf2_hmac("sha256", pin.encode("utf-8"), salt, iterations, 32)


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
