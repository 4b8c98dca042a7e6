#!/usr/bin/env python3
"""Runs scripts/check-propagations over small trees: the hand-written forwards it must report and the rest."""
import unittest

from script_tree import check_tree


def check(files):
    """(exit status, report) of the check over a tree made of `files` (relative path -> text)."""
    return check_tree("check-propagations", files)


def in_function(body):
    return "std::expected<int, E> f() {\n" + body + "\n  return 1;\n}\n"


class Reported(unittest.TestCase):
    def test_forwards(self):
        cases = {
            "one line": ("src/macro/a/f.cpp", "  auto r = g();\n  if (!r) return std::unexpected(r.error());", "r"),
            "moved error": ("src/store/f.cpp",
                            "  auto r = g();\n  if (!r) return std::unexpected(std::move(r).error());", "r"),
            "error moved": ("src/ai/f.cpp", "  auto r = g();\n  if (!r) return std::unexpected(std::move(r.error()));",
                            "r"),
            "braced": ("src/platform/f.cpp",
                       "  auto r = g();\n  if (!r) {\n    return std::unexpected(r.error());\n  }", "r"),
            "init-statement": ("src/platform/x11/f.h", "  if (auto ok = g(); !ok) return std::unexpected(ok.error());",
                               "ok"),
            "declared further up": ("src/ai/f.cpp",
                                    "  auto r = g();\n  h();\n  if (!r) return std::unexpected(r.error());", "r"),
            "result returned after its declaration": ("src/store/f.cpp", "  auto r = g();\n  if (!r) return r;", "r"),
            "result returned from the init-statement": ("src/macro/f.cpp", "  if (auto r = g(1, 2); !r) return r;",
                                                        "r"),
            "history store": ("src/store/history_full_store.cpp", "  if (auto r = g(); !r) return r;", "r"),
            "shared history": ("src/store/shared_history.cpp",
                               "  auto r = g();\n  if (!r) return std::unexpected(r.error());", "r"),
            "common helper header": ("src/common/json_record.h",
                                     "  if (auto ok = reader.open('['); !ok) return std::unexpected(ok.error());",
                                     "ok"),
            "network layer": ("src/net/f.cpp", "  if (auto ok = check(); !ok) return ok;", "ok"),
            "program start": ("src/app/startup/f.cpp",
                              "  auto r = g();\n  if (!r) return std::unexpected(std::move(r.error()));", "r"),
            "top of src": ("src/f.cpp", "  auto r = g();\n  if (!r) return r;", "r"),
        }
        for label, (path, body, name) in cases.items():
            with self.subTest(label):
                status, report = check({path: in_function(body)})
                self.assertEqual(status, 1)
                self.assertIn(f"{path}:", report)
                self.assertIn(f"the error of `{name}` is handed up by hand", report)

    def test_line_of_each_report(self):
        status, report = check({"src/macro/f.cpp": in_function(
            "  auto a = g();\n  if (!a) return std::unexpected(a.error());\n"
            "  auto b = g();\n  if (!b) return b;")})
        self.assertEqual(status, 1)
        self.assertEqual(report.splitlines(), [
            "src/macro/f.cpp:3: the error of `a` is handed up by hand: use RARARODAR_TRY",
            "src/macro/f.cpp:5: the error of `b` is handed up by hand: use RARARODAR_TRY",
        ])


class LetPass(unittest.TestCase):
    def test_not_a_plain_forward(self):
        status, report = check({
            "src/macro/f.cpp": in_function("""\
              auto r = g();
              if (!r) return std::unexpected(map(r.error()));
              if (!r) return std::unexpected(r.error().code);
              if (!r) return std::unexpected(E::Failed);
              if (!s) return std::unexpected(r.error());
              if (!r) {
                note(r.error());
                return std::unexpected(r.error());
              }
              if (ready && !r) return std::unexpected(r.error());
              RARARODAR_TRY(g());
              // if (!r) return std::unexpected(r.error());
              const char* text = "if (!r) return std::unexpected(r.error());";
            """),
            # A parameter passed through and a result with a step between are not a step's plain forward.
            "src/store/f.cpp": """\
              std::expected<int, E> keep(std::expected<int, E> item) {
                if (!item) return item;
                auto r = g();
                close();
                if (!r) return r;
                return item;
              }
            """,
        })
        self.assertEqual((status, report), (0, ""))

    def test_outside_src(self):
        forward = in_function("  auto r = g();\n  if (!r) return std::unexpected(r.error());")
        status, report = check({"tests/net/f_test.cpp": forward, "fuzz/fuzz_f.cpp": forward})
        self.assertEqual((status, report), (0, ""))


if __name__ == "__main__":
    unittest.main()
