#!/usr/bin/env python3
"""Runs scripts/qml-lint with a fixture that reads the window as the pages do, the wizard and the pages
as their parts do, and outer ids as the controls do: as written the fixture passes, and each misspelt or
unqualified read in it fails the lint, which names the read; so does a function that leaves a type out."""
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


def lint(text, place="ui/window/WindowReader.qml"):
    """(exit status, the report's warning lines about the file) of the lint with `text` as the file at `place`
    (the fixture, or a copy of a file under ui/ in its stead)."""
    with tempfile.TemporaryDirectory() as folder:
        probe = pathlib.Path(folder) / pathlib.Path(place).name
        probe.write_text(text)
        done = subprocess.run([sys.executable, str(script), *lint_arguments, "--add", "%s=%s" % (probe, place)],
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


class FunctionBodies(unittest.TestCase):
    """A function's parameters and a delegate's roles are typed, so the lint follows a function to its end; a
    function that leaves a type out fails the lint itself."""

    def test_a_misspelling_inside_a_function_or_a_missing_type_fails_and_is_named(self):
        cases = {
            "a page call after a call of the row's own function": (
                "ui/history/HistoryRow.qml", "page.raise_copy_history_item_requested(item_id)",
                "page.raise_copy_history_item_requestd(item_id)", '"raise_copy_history_item_requestd"'),
            "a role read, as a parameter of a window call": (
                "ui/history/HistoryRow.qml", "window.show_history_context_menu(model_index, item_id,",
                "window.show_history_context_menu(model_index, item_idd,", '"item_idd"'),
            "a role read through the row": (
                "ui/history/HistoryRow.qml", "row_pinned: row.is_pinned", "row_pinned: row.is_pined", '"is_pined"'),
            "a page call after a parameter read": (
                "ui/MainWindow.qml", "history_page.raise_history_tooltip_requested(item_id)",
                "history_page.raise_history_tooltip_requestd(item_id)", '"raise_history_tooltip_requestd"'),
            "a rule call with a parameter": (
                "ui/settings/SettingsPage.qml", "SettingsGeometry.font_candidate_scroll_for(index)",
                "SettingsGeometry.font_candidate_scrol_for(index)", '"font_candidate_scrol_for"'),
            "an untyped parameter": (
                "ui/history/HistoryRow.qml", "function open_menu(y: real): void {", "function open_menu(y): void {",
                "function open_menu: the parameter `y` has no type"),
            "no result type": (
                "ui/history/HistoryRow.qml", "function open_menu(y: real): void {", "function open_menu(y: real) {",
                "function open_menu: its result has no type"),
            "a var without its reason": (
                "ui/controls/TextEditMenu.qml",
                "    // var: the action is a JavaScript function, which QML has no type for.\n", "",
                "function run: a `var` without its reason"),
        }
        for name, (place, right, wrong, named) in cases.items():
            with self.subTest(name):
                source = (root / place).read_text()
                self.assertEqual(source.count(right), 1)
                status, warnings = lint(source.replace(right, wrong), place)
                self.assertNotEqual(status, 0)
                self.assertTrue(any(named in line for line in warnings), warnings)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
