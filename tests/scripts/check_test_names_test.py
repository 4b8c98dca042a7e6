#!/usr/bin/env python3
"""Runs scripts/check-test-names over CTest listings: the names it must report and the ones it lets pass."""
import json
import pathlib
import subprocess
import sys
import unittest

script = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-test-names"


def check(names):
    """(exit status, report) of the check over a listing of tests with these names."""
    listing = json.dumps({"kind": "ctestInfo", "tests": [{"name": name} for name in names]})
    done = subprocess.run([sys.executable, str(script), "-"], input=listing, capture_output=True, text=True)
    return done.returncode, done.stderr


class Reported(unittest.TestCase):
    def test_names_that_cannot_be_read(self):
        cases = {
            "raw object bytes": "Cases/Url.Checks/72-byte object <60-E8 DC-5A>",
            "a space": "Suite.Test/History cleared",
            "a line break": "Suite.Test/a\nb",
            "a tab": "Suite.Test/a\tb",
            "not ASCII": "Suite.Test/履歴",
            "empty": "",
        }
        for label, name in cases.items():
            with self.subTest(label):
                status, report = check(["Suite.Fine", name])
                self.assertEqual(status, 1)
                self.assertIn("not a readable name: " + repr(name), report)
                self.assertNotIn("Suite.Fine", report)

    def test_a_name_given_twice(self):
        status, report = check(["Cases/A.B/0", "Cases/A.B/1", "Cases/A.B/0"])
        self.assertEqual(status, 1)
        self.assertIn("2 tests are named 'Cases/A.B/0'", report)
        self.assertNotIn("A.B/1", report)


class LetPass(unittest.TestCase):
    def test_readable_unique_names(self):
        status, report = check(["BothSchemes/Look.Editor/Dark", "BothSchemes/Look.Editor/Light",
                                "Typed/List.Sorts<int>", "install_rules_and_debian_package"])
        self.assertEqual((status, report), (0, ""))


if __name__ == "__main__":
    unittest.main()
