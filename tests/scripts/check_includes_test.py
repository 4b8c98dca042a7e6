#!/usr/bin/env python3
"""Runs scripts/check-includes over small trees: what it must report and what it must let pass."""
import pathlib
import subprocess
import sys
import tempfile
import unittest

script = pathlib.Path(__file__).resolve().parents[2] / "scripts" / "check-includes"

# Two areas, the upper one built as three libraries, lowest first.
base = {
    "CMakeLists.txt": "set(RARARODAR_AREAS low top)\n",
    "scripts/layer-edges.txt": "top -> low  # the top builds on the low area\n",
    "src/low/a.h": "#pragma once\n",
    "src/top/CMakeLists.txt": "set(RARARODAR_TOP_LIBRARIES\n  frame page wiring)\n",
    "src/top/frame/CMakeLists.txt": "rararodar_add_library(rararodar_top_frame DEPS rararodar_low)\n",
    "src/top/frame/frame.h": '#pragma once\n#include "low/a.h"\n',
    "src/top/page/CMakeLists.txt": "rararodar_add_library(rararodar_top_page DEPS rararodar_top_frame)\n",
    "src/top/page/page.h": '#pragma once\n#include "top/frame/frame.h"\n',
    "src/top/wiring/CMakeLists.txt": "rararodar_add_library(rararodar_top_wiring\n  DEPS\n    rararodar_top_page)\n",
    "src/top/wiring/wiring.cpp": '#include "top/page/page.h"\n#include "top/frame/frame.h"\n',
}


def check(changes):
    """(exit status, report) of the check over the base tree with `changes` (relative path -> text)."""
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        for name, text in {**base, **changes}.items():
            path = root / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(script), str(root)], capture_output=True, text=True)
        return done.returncode, done.stderr


class Reported(unittest.TestCase):
    def test_faults(self):
        cases = {
            "a library includes a higher one": (
                {"src/top/frame/frame.cpp": '#include "top/page/page.h"\n'},
                "src/top/frame/frame.cpp:1: top/frame includes the higher top/page"),
            "two libraries include each other": (
                {"src/top/page/page.h": '#pragma once\n#include "top/wiring/wiring.h"\n',
                 "src/top/wiring/wiring.h": '#pragma once\n#include "top/page/page.h"\n'},
                "src/top/page/page.h:2: top/page includes the higher top/wiring"),
            "a library links a higher one": (
                {"src/top/frame/CMakeLists.txt":
                 "rararodar_add_library(rararodar_top_frame\n  DEPS\n    rararodar_top_wiring)\n"},
                "src/top/frame/CMakeLists.txt:3: top/frame links the higher top/wiring"),
            "a folder that is not in the order": (
                {"src/top/extra/extra.h": '#include "top/frame/frame.h"\n'},
                "src/top/extra/extra.h: not in a library folder of top"),
            "an include of a folder that is not a library": (
                {"src/top/page/page.cpp": '#include "top/extra/extra.h"\n'},
                "src/top/page/page.cpp:1: top/extra is not a library of top"),
            "an area includes one above it": (
                {"src/low/b.h": '#include "top/frame/frame.h"\n'},
                "src/low/b.h:1: low -> top is not an allowed edge"),
            "an edge up the area order": (
                {"scripts/layer-edges.txt": "top -> low\nlow -> top\n"},
                "scripts/layer-edges.txt:2: low -> top does not point down the area order"),
        }
        for label, (changes, fault) in cases.items():
            with self.subTest(label):
                status, report = check(changes)
                self.assertEqual(status, 1)
                self.assertIn(fault, report)


class LetPass(unittest.TestCase):
    def test_the_base_tree(self):
        self.assertEqual(check({}), (0, ""))

    def test_what_is_not_a_library_of_the_area(self):
        cases = {
            "a commented link": {"src/top/frame/CMakeLists.txt": "# rararodar_top_wiring links the frame\n"},
            "a target named like a library": {"src/top/frame/CMakeLists.txt": "add_library(rararodar_top_wiring_data)\n"},
            "a system include": {"src/top/frame/frame.cpp": "#include <top/wiring/wiring.h>\n"},
        }
        for label, changes in cases.items():
            with self.subTest(label):
                self.assertEqual(check(changes), (0, ""))


if __name__ == "__main__":
    unittest.main()
