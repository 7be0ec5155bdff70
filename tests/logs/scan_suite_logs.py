#!/usr/bin/env python3
"""Runs the test suite with every Qt logging category on and fails when anything the tests
log (as opposed to QtTest's own result lines) contains one of the listed secrets."""
import argparse
import os
import re
import subprocess
import sys

# QtTest's own lines: results, locations and compared values; they name test data, not logs.
STATUS = re.compile(r'^(PASS|FAIL!|XFAIL|XPASS|SKIP|BPASS|BFAIL|BXPASS|BXFAIL|BSKIP|RESULT|'
                    r'Totals:|Config:|\*{9}|   Loc:|   Actual|   Expected|   Returned)')
# "QDEBUG : TestClass::function(tag) message": the tag is test data too.
LOGGED = re.compile(r'^(QDEBUG|QINFO|QWARN|QCRITICAL|QFATAL|QSYSTEM) *: \S+?::\S+?\(.*?\) ')
CTEST_LINE = re.compile(r'^(\d+): (.*)$')


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--ctest', required=True)
    parser.add_argument('--build', required=True)
    parser.add_argument('--secrets', required=True)
    parser.add_argument('--exclude', required=True)
    args = parser.parse_args()

    with open(args.secrets, encoding='utf-8') as listed:
        secrets = [line.strip() for line in listed if line.strip() and not line.startswith('#')]

    env = dict(os.environ, QT_LOGGING_RULES='*.debug=true')
    run = subprocess.run([args.ctest, '--test-dir', args.build, '-E', args.exclude, '-V',
                          '-j', str(len(os.sched_getaffinity(0))), '--timeout', '900'],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         check=False)
    output = run.stdout.decode('utf-8', errors='replace')
    if run.returncode != 0 or 'tests passed' not in output:
        print(output[-20000:])
        print('the suite failed under full logging', file=sys.stderr)
        return 1

    checked = 0
    leaks = []
    for line in output.splitlines():
        match = CTEST_LINE.match(line)
        if not match:
            continue  # ctest's own lines
        text = match.group(2)
        if STATUS.match(text) or text.startswith(('Test command:', 'Working Directory:',
                                                  'Environment variables:', ' ')) and \
                not LOGGED.match(text):
            continue
        text = LOGGED.sub('', text)
        checked += 1
        leaks += [(secret, line) for secret in secrets if secret in text]

    for secret, line in leaks:
        print(f'logged secret {secret!r}: {line}', file=sys.stderr)
    print(f'{checked} lines of test output checked for {len(secrets)} secrets')
    return 1 if leaks else 0


if __name__ == '__main__':
    sys.exit(main())
