#!/usr/bin/env python3
"""scripts/install-deps against stand-in system tools: a missing package is installed as root directly, through
sudo for another user, and without sudo the script says that sudo is missing and to run it as root, where it
ended with the shell's bare "sudo: command not found".
Usage: install_deps_test.py SOURCE_DIR"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

source = pathlib.Path(sys.argv.pop(1)).resolve()


def tool(folder, name, body):
    path = folder / name
    path.write_text("#!/bin/bash\n" + body + "\n")
    path.chmod(0o755)


class InstallDeps(unittest.TestCase):
    def run_script(self, uid, with_sudo):
        """The script's exit status, its standard error, and each stand-in's calls, one line each."""
        with tempfile.TemporaryDirectory(prefix="rararodar-install-deps-") as name:
            folder = pathlib.Path(name)
            calls = folder / "calls"
            tool(folder, "id", f'[[ "$1" == -u ]] && echo {uid}')
            tool(folder, "dpkg-query", "exit 1")  # nothing is installed
            tool(folder, "apt-get", f'echo "apt-get $1" >> {calls}')
            if with_sudo:
                tool(folder, "sudo", f'echo "sudo $1" >> {calls}')
            done = subprocess.run(["/bin/bash", str(source / "scripts/install-deps")], capture_output=True,
                                  text=True, env={"PATH": str(folder)})
            said = calls.read_text().splitlines() if calls.exists() else []
            return done.returncode, done.stderr, said

    def test_root_installs_directly_and_another_user_through_sudo(self):
        for uid, with_sudo, expected in ((0, False, ["apt-get update", "apt-get install"]),
                                         (1000, True, ["sudo apt-get", "sudo apt-get"])):
            with self.subTest(uid=uid):
                status, errors, calls = self.run_script(uid, with_sudo)
                self.assertEqual(status, 0, errors)
                self.assertEqual(calls, expected)

    def test_without_sudo_it_says_so_and_to_run_it_as_root(self):
        status, errors, calls = self.run_script(1000, False)
        self.assertEqual(status, 2)
        self.assertEqual(calls, [])
        self.assertIn("install-deps: missing build-essential cmake", errors)
        self.assertIn("sudo: command not found; installing packages takes root: run 'bash scripts/install-deps' "
                      "as root", errors)
        self.assertNotIn("line ", errors)  # no error of the shell's own


if __name__ == "__main__":
    unittest.main()
