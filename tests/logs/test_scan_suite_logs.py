#!/usr/bin/env python3
"""The scan of the suite's output, over small logs in CTest's LastTest.log form: it must find
a secret anywhere a test wrote it, and only there."""
import os
import subprocess
import sys
import tempfile
import unittest

SCANNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'scan_suite_logs.py')
RULE = '-' * 58


def section(number, name, output):
    return (f'{number}/9 Testing: {name}\n{number}/9 Test: {name}\nCommand: "/bin/{name}"\n'
            f'Directory: /tmp\n"{name}" start time: Jan 01 00:00 UTC\nOutput:\n{RULE}\n'
            f'{output}<end of output>\nTest time =   0.01 sec\n{RULE}\nTest Passed.\n'
            f'"{name}" end time: Jan 01 00:00 UTC\n"{name}" time elapsed: 00:00:00\n{RULE}\n\n')


class ScanSuiteLogs(unittest.TestCase):
    def scan(self, *sections, finished=True):
        with tempfile.TemporaryDirectory() as build:
            folder = os.path.join(build, 'Testing', 'Temporary')
            os.makedirs(folder)
            with open(os.path.join(folder, 'LastTest.log'), 'w', encoding='utf-8') as log:
                log.write(f'Start testing: Jan 01 00:00 UTC\n{RULE}\n')
                log.write(''.join(sections))
                if finished:
                    log.write('End testing: Jan 01 00:00 UTC\n')
            secrets = os.path.join(build, 'secrets.txt')
            with open(secrets, 'w', encoding='utf-8') as f:
                f.write('# one a line\nJBSWY3DPEHPK3PXP\nhasło do kopii\n246810\n')
            run = subprocess.run([sys.executable, SCANNER, build, '--secrets', secrets],
                                 capture_output=True, text=True)
            return run.returncode, run.stdout + run.stderr

    def test_finds_a_secret_wherever_a_test_wrote_it(self):
        for output in ('QDEBUG : TestA::f() key JBSWY3DPEHPK3PXP\n',
                       'qt.core: hasło do kopii\n',
                       'PASS   : TestA::f()\n    continued: JBSWY3DPEHPK3PXP\n',
                       'QWARN  : TestA::f(row) hasło do kopii\n'):
            with self.subTest(output=output):
                status, report = self.scan(section(1, 'test_a', 'first line\n'),
                                           section(2, 'test_b', output))
                self.assertEqual(status, 1, report)
                self.assertIn('test_b logged the secret', report)

    def test_leaves_qttest_result_lines_and_excluded_tests_alone(self):
        status, report = self.scan(
            section(1, 'test_a', 'PASS   : TestA::f(JBSWY3DPEHPK3PXP)\n'
                                 'QDEBUG : TestA::f(hasło do kopii) nothing secret\n'
                                 '   Actual   (code): "JBSWY3DPEHPK3PXP"\n'),
            section(2, 'test_logs_own', 'JBSWY3DPEHPK3PXP\n'))
        self.assertEqual(status, 0, report)

    def test_an_object_address_is_not_a_pin(self):
        status, report = self.scan(
            section(1, 'test_a', 'qt.quick.hover.trace: Item(0x55652c246810, parent=0x0)\n'))
        self.assertEqual(status, 0, report)
        status, report = self.scan(section(1, 'test_a', 'qt.core: PIN 246810\n'))
        self.assertEqual(status, 1, report)

    def test_a_pin_inside_a_longer_number_is_not_the_pin(self):
        status, report = self.scan(section(
            1, 'test_a', 'qt.scenegraph.text: 320 bytes; total bytes so far 2468100\n'
                         'qt.core: 1246810 items\n'))
        self.assertEqual(status, 0, report)
        for output in ('qt.core: pin=246810;\n', 'qt.core: 246810\n', 'qt.core: PIN:246810x\n'):
            with self.subTest(output=output):
                status, report = self.scan(section(1, 'test_a', output))
                self.assertEqual(status, 1, report)

    def test_refuses_a_log_that_is_missing_cut_short_or_empty(self):
        for sections, finished in (((section(1, 'test_a', 'x\n'),), False), ((), True)):
            with self.subTest(finished=finished):
                status, report = self.scan(*sections, finished=finished)
                self.assertEqual(status, 1, report)
        with tempfile.TemporaryDirectory() as build:
            run = subprocess.run([sys.executable, SCANNER, build], capture_output=True)
            self.assertEqual(run.returncode, 1)


if __name__ == '__main__':
    unittest.main()
