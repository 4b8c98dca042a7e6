#!/usr/bin/env python3
"""Runs scripts/qml-lint with a fixture that reads the window as the pages do, the wizard and the pages
as their parts do, and outer ids as the controls do: as written the fixture passes, and each misspelt or
unqualified read in it fails the lint, which names the read."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

root = pathlib.Path(__file__).resolve().parents[2]
script = root / "scripts" / "qml-lint"
fixture = root / "tests" / "fixtures" / "ui" / "lint" / "WindowReader.qml"
# The build's qmllint and type description, as the lint test of ui/ gets them.
lint_arguments = sys.argv[1:]


def lint(text):
    """(exit status, the report's warning lines about the fixture) of the lint with `text` as the fixture."""
    with tempfile.TemporaryDirectory() as folder:
        probe = pathlib.Path(folder) / "WindowReader.qml"
        probe.write_text(text)
        done = subprocess.run([sys.executable, str(script), *lint_arguments,
                               "--add", "%s=ui/window/WindowReader.qml" % probe],
                              capture_output=True, text=True)
        warnings = [line for line in done.stdout.splitlines()
                    if line.startswith("Warning: ") and str(probe) in line]
        return done.returncode, warnings


class WindowReads(unittest.TestCase):
    def test_the_fixture_as_written_passes(self):
        status, warnings = lint(fixture.read_text())
        self.assertEqual(warnings, [])
        self.assertEqual(status, 0)

    def test_a_misspelt_read_fails_and_is_named(self):
        cases = {
            "a window property": ("main_window.status_text", "main_window.status_txet"),
            "a page model's property": ("command_palette.command_palette_visible",
                                        "command_palette.command_palette_visibel"),
            "a property of a rule singleton": ("KeyLayer.escape", "KeyLayer.escpe"),
            "a window function": ("main_window.close_row_context_menu()", "main_window.close_row_contxt_menu()"),
            "a wizard property, as its steps read it": ("wizard.ai_setup_step", "wizard.ai_setup_stpe"),
            "a wizard function": ("wizard.ai_setup_finish_requested()", "wizard.ai_setup_finsh_requested()"),
            "a home page property, as its parts read it": ("home_page.preview_pane_height",
                                                           "home_page.preview_pane_hieght"),
            "a settings page property, as its sections read it": ("settings_page.controls_enabled",
                                                                  "settings_page.controls_enabeld"),
            "a property read through an outer id inside a component": ("button.trailing_text",
                                                                       "button.trailing_txet"),
            # Unqualified: the names nothing checks, found only in the file that loads this one or on the root.
            "the loading file's id": ("reader.main_window.status_text", "root.status_text", "root"),
            "the root's function, from a nested object": ("reader.close_menu()", "close_menu()", "close_menu"),
        }
        source = fixture.read_text()
        for name, (right, wrong, *named) in cases.items():
            with self.subTest(name):
                self.assertIn(right, source)
                status, warnings = lint(source.replace(right, wrong))
                self.assertNotEqual(status, 0)
                member = named[0] if named else wrong.rstrip("()").rsplit(".", 1)[1]
                self.assertTrue(any('"%s"' % member in line for line in warnings), warnings)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
