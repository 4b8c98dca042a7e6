#!/usr/bin/env python3
"""Installs the built tree into a temporary DESTDIR and packs it as a .deb: the program, its engines, a valid
desktop entry, the icons and the man page land where a desktop finds them, the package names what it needs and
lintian finds no error in it, and the uninstall target removes what the install put, even after a CPack run.
Usage: install_rules_test.py BUILD_DIR"""
import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

build = pathlib.Path(sys.argv.pop(1)).resolve()


def project_version():
    """The one declaration of the version: the CMake project's."""
    for line in (build / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_PROJECT_VERSION:"):
            return line.split("=", 1)[1]
    raise AssertionError("the build has no project version")

# Every file the install puts under the prefix, relative to it.
installed_files = [
    "bin/rararodar",
    "lib/rararodar/librararodar_ocr_engine.so",
    "lib/rararodar/librararodar_qr_engine.so",
    "share/applications/rararodar.desktop",
    "share/icons/hicolor/scalable/apps/rararodar.svg",
    "share/icons/hicolor/48x48/apps/rararodar.png",
    "share/icons/hicolor/256x256/apps/rararodar.png",
    "share/man/man1/rararodar.1.gz",
    "share/doc/rararodar/copyright",
    "share/doc/rararodar/changelog.gz",
]


def run(*command, env=None):
    done = subprocess.run(command, capture_output=True, text=True, env=env)
    if done.returncode != 0:
        raise AssertionError(f"{' '.join(map(str, command))} failed ({done.returncode}):\n{done.stdout}{done.stderr}")
    return done.stdout


def pack(out, *options):
    """The one .deb CPack makes of the build in `out`."""
    run("cpack", "-G", "DEB", "--config", str(build / "CPackConfig.cmake"), "-B", str(out), *options)
    packages = list(out.glob("rararodar_*_amd64.deb"))
    if len(packages) != 1:
        raise AssertionError(f"expected one package, found {packages}")
    return packages[0]


def png_size(path):
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG")
    return struct.unpack(">II", data[16:24])


def desktop_entry(path):
    """The [Desktop Entry] group's keys and values."""
    values = {}
    for line in path.read_text().splitlines():
        if "=" in line and not line.startswith("#"):
            key, value = line.split("=", 1)
            values[key] = value
    return values


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="rararodar-install-")
        cls.root = pathlib.Path(cls.folder.name) / "root"
        env = dict(os.environ, DESTDIR=str(cls.root))
        run("cmake", "--install", str(build), "--prefix", "/usr/local", env=env)
        cls.prefix = cls.root / "usr" / "local"

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def test_every_file_lands_under_the_prefix_and_nothing_else(self):
        found = sorted(str(p.relative_to(self.prefix)) for p in self.prefix.rglob("*") if not p.is_dir())
        self.assertEqual(found, sorted(installed_files))
        self.assertTrue(os.access(self.prefix / "bin/rararodar", os.X_OK))

    def test_the_desktop_entry_is_valid_and_starts_the_installed_program_with_its_icon(self):
        entry = self.prefix / "share/applications/rararodar.desktop"
        self.assertEqual(run("desktop-file-validate", str(entry)), "")
        values = desktop_entry(entry)
        self.assertEqual(values["Exec"], "rararodar")
        self.assertEqual(values["Icon"], "rararodar")
        self.assertIn("Utility", values["Categories"].split(";"))

    def test_the_icons_are_the_programs_mark_in_their_sizes(self):
        for size in (48, 256):
            self.assertEqual(png_size(self.prefix / f"share/icons/hicolor/{size}x{size}/apps/rararodar.png"),
                             (size, size))
        svg = ElementTree.parse(self.prefix / "share/icons/hicolor/scalable/apps/rararodar.svg").getroot()
        self.assertEqual(svg.get("viewBox"), "0 0 32 32")

    def test_the_man_page_covers_start_arguments_files_signals_and_exit_status(self):
        page = gzip.decompress((self.prefix / "share/man/man1/rararodar.1.gz").read_bytes()).decode()
        self.assertTrue(page.startswith(".TH RARARODAR 1"))
        self.assertIn(f'"Rararodar {project_version()}"', page.splitlines()[0])
        for section in ("NAME", "SYNOPSIS", "OPTIONS", "FILES", "SIGNALS", "EXIT STATUS"):
            self.assertIn(f"\n.SH {section}\n", page)

    # Each option the program's usage names is an option of the man page, and the version is the package's.
    def test_the_man_page_and_the_usage_name_the_same_options(self):
        page = gzip.decompress((self.prefix / "share/man/man1/rararodar.1.gz").read_bytes()).decode()
        options = page.split("\n.SH OPTIONS\n", 1)[1].split("\n.SH ", 1)[0]
        usage = run(str(self.prefix / "bin/rararodar"), "--help")
        named = re.findall(r"^  (--[a-z-]+)", usage, re.MULTILINE)
        self.assertEqual(named, ["--settings", "--help", "--version"])
        for option in named:
            self.assertRegex(options, r"\n\.BI? " + re.escape(option.replace("-", "\\-")) + r"[ \n]")
        self.assertEqual(run(str(self.prefix / "bin/rararodar"), "--version"),
                         f"rararodar {project_version()}\n")

    # The FILES section put the lock that keeps one copy running in the data folder's .resident/.
    def test_the_man_page_puts_the_lock_in_the_runtime_folder(self):
        page = gzip.decompress((self.prefix / "share/man/man1/rararodar.1.gz").read_bytes()).decode()
        files = page.split("\n.SH FILES\n", 1)[1].split("\n.SH ", 1)[0]
        entries = {}
        for entry in files.split(".TP\n")[1:]:
            place, _, text = entry.partition("\n")
            entries[place.removeprefix(".I ").strip()] = text
        self.assertIn("Rararodar.Native.14168710262506919482.lock", entries["$XDG_RUNTIME_DIR/rararodar/"])
        self.assertNotRegex(entries["$XDG_DATA_HOME/Rararodar/"], r"\.resident/\n\([^)]*lock")


class DebianPackage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory(prefix="rararodar-package-")
        # The README's package, as lintian is to see it.
        cls.package = pack(pathlib.Path(cls.folder.name))

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def field(self, name):
        return run("dpkg-deb", "-f", str(self.package), name).strip()

    def test_its_fields_name_the_package_and_what_it_needs(self):
        self.assertEqual(self.field("Package"), "rararodar")
        self.assertEqual(self.field("Architecture"), "amd64")
        self.assertEqual(self.package.name, f"rararodar_{self.field('Version')}_amd64.deb")
        # The version the settings page shows and the update check compares (the program's tests hold it to 1.0.7).
        self.assertEqual(self.field("Version"), project_version())
        self.assertEqual(project_version(), "1.0.7")
        summary, *body = self.field("Description").splitlines()
        self.assertEqual(summary, "resident clipboard utility for the X11 desktop")
        self.assertTrue(body and not any(";" in line for line in body), body)
        depends = [d.strip().split(" ")[0] for d in self.field("Depends").replace("|", ",").split(",")]
        # From the shared libraries the program and its engines link, and what no library names.
        for needed in ("libc6", "libqt6core6", "libqt6quick6", "libssl3", "libtesseract5", "libxcb1",
                       "qml6-module-qtquick-controls", "fonts-noto-cjk", "bubblewrap", "xdg-utils"):
            self.assertIn(needed, depends)

    def test_it_holds_the_installed_files_under_usr(self):
        listed = set()
        for line in run("dpkg-deb", "-c", str(self.package)).splitlines():
            name = line.split()[-1]
            if not name.endswith("/"):
                listed.add(name.removeprefix("./usr/"))
        self.assertEqual(listed, set(installed_files))

    # The package had no copyright file, no changelog, an uncompressed man page and a maintainer at localhost.
    @unittest.skipIf(shutil.which("lintian") is None, "lintian is not installed")
    def test_lintian_finds_no_error(self):
        done = subprocess.run(["lintian", "--tag-display-limit", "0", str(self.package)], capture_output=True, text=True)
        errors = [line for line in done.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], done.stdout + done.stderr)
        self.assertNotIn("localhost", self.field("Maintainer"))


class Removal(unittest.TestCase):
    # The README's removal read install_manifest.txt, which a CPack run rewrites with the package's /usr paths
    # and which names a DESTDIR install's files without their DESTDIR.
    def test_uninstall_removes_what_the_install_put_and_nothing_else_even_after_a_cpack_run(self):
        with tempfile.TemporaryDirectory(prefix="rararodar-removal-") as folder:
            root = pathlib.Path(folder) / "root"
            prefix = root / "usr" / "local"
            run("cmake", "--install", str(build), "--prefix", "/usr/local", env=dict(os.environ, DESTDIR=str(root)))
            (prefix / "bin" / "another-program").write_text("not ours")
            out = pathlib.Path(folder) / "package"
            pack(out, "-D", "CPACK_DEBIAN_COMPRESSION_TYPE=none")
            staged = [p for p in (out / "_CPack_Packages").rglob("*") if not p.is_dir()]
            self.assertTrue(staged)

            run("cmake", "--build", str(build), "--target", "uninstall")
            left = sorted(str(p.relative_to(prefix)) for p in prefix.rglob("*"))
            self.assertEqual([name for name in left if "rararodar" in name], [])
            self.assertTrue((prefix / "bin" / "another-program").exists())
            self.assertTrue((prefix / "share" / "doc").is_dir(), "a shared folder was removed")
            self.assertEqual([p for p in staged if not p.exists()], [], "the package's staged files were removed")
            self.assertEqual(len(list(out.glob("rararodar_*_amd64.deb"))), 1)

    # A relative DESTDIR is relative to where the install ran; the list named the paths as given, which the
    # uninstall target (run in the build folder) found nowhere: it removed nothing, said nothing and deleted its list.
    def test_uninstall_after_an_install_with_a_relative_destdir_removes_its_files(self):
        with tempfile.TemporaryDirectory(prefix="rararodar-relative-") as folder:
            subprocess.run(["cmake", "--install", str(build), "--prefix", "/usr/local"], cwd=folder, check=True,
                           capture_output=True, env=dict(os.environ, DESTDIR="inst-rel"))
            prefix = pathlib.Path(folder) / "inst-rel" / "usr" / "local"
            self.assertTrue((prefix / "bin" / "rararodar").exists())
            run("cmake", "--build", str(build), "--target", "uninstall")
            self.assertEqual([str(p) for p in prefix.rglob("*") if "rararodar" in p.name], [])
            self.assertFalse(manifest.exists())

    def test_uninstall_removes_nothing_and_keeps_a_list_it_cannot_remove_by(self):
        with tempfile.TemporaryDirectory(prefix="rararodar-refused-") as folder:
            root = pathlib.Path(folder) / "root"

            def install():
                run("cmake", "--install", str(build), "--prefix", "/usr/local", env=dict(os.environ, DESTDIR=str(root)))

            def relative_list():
                install()
                manifest.write_text("inst-rel/usr/local/bin/rararodar\n")

            def files_gone():
                install()
                shutil.rmtree(root / "usr")

            cases = {"not an absolute path": relative_list, "none of the 10 files": files_gone}
            for reason, make in cases.items():
                with self.subTest(reason):
                    make()
                    listed = manifest.read_text()
                    done = subprocess.run(["cmake", "--build", str(build), "--target", "uninstall"],
                                          capture_output=True, text=True)
                    self.assertNotEqual(done.returncode, 0, done.stdout)
                    self.assertIn(reason, " ".join((done.stdout + done.stderr).split()))
                    self.assertEqual(manifest.read_text(), listed, "the list was kept as it was")
                    if reason == "not an absolute path":
                        self.assertTrue((root / "usr/local/bin/rararodar").exists(), "something was removed")
            manifest.unlink()


manifest = build / "rararodar_uninstall_manifest.txt"


if __name__ == "__main__":
    unittest.main()
