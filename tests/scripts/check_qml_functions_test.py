#!/usr/bin/env python3
"""Runs scripts/check-qml-functions over small trees: the functions it must report and the ones it lets pass."""
import unittest

from script_tree import check_tree


def check(files):
    """(exit status, report) of the check over a tree made of `files` (relative path -> text)."""
    return check_tree("check-qml-functions", files)


def in_item(body):
    return "import QtQuick\n\nItem {\n    id: root\n" + body + "}\n"


class Reported(unittest.TestCase):
    def test_untyped_functions(self):
        cases = {
            "an untyped parameter": ("function pick(row): void { row.take() }\n", "the parameter `row` has no type"),
            "an untyped one after typed ones": ("function place(x: real, y: real, item): void {}\n",
                                                "the parameter `item` has no type"),
            "no result type": ("function count(items: int) { return items }\n", "its result has no type"),
            "neither, on two lines": ("function show(a: int,\n                  b) {}\n",
                                      "the parameter `b` has no type"),
            "a var parameter without its reason": ("function run(action: var): void { action() }\n",
                                                   "a `var` without its reason"),
            "a var result without its reason": ("function entries(): var { return [] }\n",
                                                "a `var` without its reason"),
            "a reason on the comment before the one above": (
                "// var: an old reason\nproperty int n: 0\n// The entries.\nfunction entries(): var { return [] }\n",
                "a `var` without its reason"),
            "a nested function": ("function outer(): void {\n    function inner(value) { return value }\n}\n",
                                  "function inner: the parameter `value` has no type"),
            "an empty marker": ("// var:\nfunction entries(): var { return [] }\n", "a `var` without its reason"),
        }
        for label, (body, message) in cases.items():
            with self.subTest(label):
                status, report = check({"ui/page/Page.qml": in_item(body)})
                self.assertEqual(status, 1)
                self.assertIn("ui/page/Page.qml:", report)
                self.assertIn(message, report)

    def test_each_finding_names_its_file_and_line(self):
        status, report = check({"ui/Window.qml": in_item("function first(a: int): void {}\nfunction second(b) {}\n"),
                                "ui/controls/Box.qml": in_item("function third(): void {}\nfunction fourth(c) {}\n")})
        self.assertEqual(status, 1)
        lines = report.splitlines()
        self.assertEqual(len([line for line in lines if "function second" in line]), 2)  # its parameter and result
        self.assertTrue(all(line.startswith("ui/Window.qml:6: ") for line in lines if "second" in line), report)
        self.assertTrue(any(line.startswith("ui/controls/Box.qml:6: function fourth") for line in lines), report)
        self.assertNotIn("first", report)
        self.assertNotIn("third", report)


class LetPass(unittest.TestCase):
    def test_typed_or_marked_functions(self):
        status, report = check({
            "ui/page/Page.qml": in_item("""\
                function pick(row_index: int, text: string): void { console.log(text) }
                function scroll(view: Flickable, forward: bool,
                                step: real): real { return step }
                function colour(): color { return "red" }
                function spread(items: list<string>): int { return items.length }
                function step(reason: int = 0): void {}
                function first(): Item { return root }
                // The chooser's list.
                // var: a JavaScript array of texts.
                function entries(): var { return ["function wrong(a)"] }
                function run(action: var): void { action() } // var: a JavaScript function
                onWidthChanged: (event) => {}
                /* function in_a_comment(a) {} */
                // function in_a_line_comment(a)
                property string shown: "function in_a_text(a)"
            """),
            # Files outside ui/ and scripts beside the QML are not this check's.
            "ui/controls/Helpers.js": "function helper(view, key) { return view }\n",
            "tests/fixtures/ui/Probe.qml": in_item("function probe(a) {}\n"),
        })
        self.assertEqual((status, report), (0, ""))


if __name__ == "__main__":
    unittest.main()
