#!/usr/bin/env python3
"""Reads what every test of the last CTest run wrote (its stdout and stderr, in full, from
Testing/Temporary/LastTest.log) and fails when anything the tests logged, as opposed to
QtTest's own result lines, contains one of the listed secrets. The suite runs with every Qt
logging category on (the default test preset), so this sees all that the code under test can
log. `make test` runs it after the suite.

  scan_suite_logs.py <build folder> [--secrets FILE] [--exclude REGEX]
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))

# QtTest's own lines: results, locations and compared values; they name test data, not logs.
STATUS = re.compile(r'^(PASS|FAIL!|XFAIL|XPASS|SKIP|BPASS|BFAIL|BXPASS|BXFAIL|BSKIP|RESULT|'
                    r'Totals:|Config:|\*{9}|   Loc:|   Actual|   Expected|   Returned)')
# "QDEBUG : TestClass::function(tag) message": the tag is test data too.
LOGGED = re.compile(r'^(QDEBUG|QINFO|QWARN|QCRITICAL|QFATAL|QSYSTEM) *: \S+?::\S+?\(.*?\) ')
# Qt's traces print object addresses, which now and then hold a run of digits that is one of
# the tests' PINs; an address is never a secret.
ADDRESS = re.compile(r'\b0x[0-9a-fA-F]+\b')
TESTING = re.compile(r'^\d+/\d+ Testing: (.+)$', re.M)
OUTPUT_START = 'Output:\n' + '-' * 58 + '\n'
OUTPUT_END = '<end of output>\n'


def search(secret):
    """What finds `secret` in a line. A secret of digits only (a PIN) counts only where no digit
    stands beside it: Qt's traces print counts such as "total bytes so far 2468100"."""
    if secret.isdigit():
        return re.compile(r'(?<!\d)' + re.escape(secret) + r'(?!\d)').search
    return lambda text: secret in text


def outputs(log):
    """(test name, its output) for every test in a LastTest.log that ran, in the order they
    ended."""
    headers = list(TESTING.finditer(log))
    for header, following in zip(headers, headers[1:] + [None]):
        section = log[header.end():following.start() if following else len(log)]
        start = section.find(OUTPUT_START)
        if start < 0:
            continue  # not started; CTest fails the run for it
        end = section.find(OUTPUT_END, start)
        if end < 0:
            raise ValueError(f'the output of {header.group(1)} is cut short')
        yield header.group(1), section[start + len(OUTPUT_START):end]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('build')
    parser.add_argument('--secrets', default=os.path.join(HERE, 'secrets.txt'))
    # The test of the logging itself handles secrets on purpose and checks its own output.
    parser.add_argument('--exclude', default='^test_logs_')
    args = parser.parse_args()

    with open(args.secrets, encoding='utf-8') as listed:
        secrets = [line.strip() for line in listed if line.strip() and not line.startswith('#')]
    path = os.path.join(args.build, 'Testing', 'Temporary', 'LastTest.log')
    try:
        with open(path, encoding='utf-8', errors='replace') as f:
            log = f.read()
    except OSError as error:
        print(f'scan: no log of a test run: {error}', file=sys.stderr)
        return 1
    if '\nEnd testing: ' not in log:
        print(f'scan: {path} is not the log of a finished run', file=sys.stderr)
        return 1

    searches = [(secret, search(secret)) for secret in secrets]
    # The suite writes hundreds of megabytes: one pass of all the secrets at once over each
    # test's output finds the few lines that may hold one, and only those are read line by
    # line. Every line that holds a secret once its prefix and addresses are gone held it
    # before.
    candidates = re.compile('|'.join(re.escape(secret) for secret in secrets))
    excluded = re.compile(args.exclude)
    tests = lines = 0
    leaks = []
    for name, output in outputs(log):
        if excluded.search(name):
            continue
        tests += 1
        lines += output.count('\n')
        read_up_to = -1
        for candidate in candidates.finditer(output):
            if candidate.start() < read_up_to:
                continue  # a line already read
            start = output.rfind('\n', 0, candidate.start()) + 1
            end = output.find('\n', candidate.end())
            read_up_to = len(output) if end < 0 else end
            line = output[start:read_up_to]
            if STATUS.match(line):
                continue
            text = ADDRESS.sub('0x', LOGGED.sub('', line))
            leaks += [(secret, name, line) for secret, found in searches if found(text)]

    for secret, name, line in leaks:
        print(f'{name} logged the secret {secret!r}: {line}', file=sys.stderr)
    if tests == 0:
        print(f'scan: {path} holds no test output', file=sys.stderr)
        return 1
    if leaks:
        print(f'scan: {len(leaks)} secrets in what the tests wrote', file=sys.stderr)
    else:
        print(f'scan: {lines} lines that {tests} tests wrote hold none of {len(secrets)} '
              f'secrets')
    return 1 if leaks else 0


if __name__ == '__main__':
    sys.exit(main())
