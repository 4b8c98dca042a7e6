#!/usr/bin/env python3
"""Runs scripts/check-nodiscard over small trees: the declarations it must report and the ones it lets pass."""
import unittest

from script_tree import check_tree


def check(files):
    """(exit status, report) of the check over a tree made of `files` (relative path -> text)."""
    return check_tree("check-nodiscard", files)


class Reported(unittest.TestCase):
    def test_unmarked_functions(self):
        cases = {
            "header function": ("src/a/f.h", "std::expected<int, Error> parse(std::string_view text);\n", "parse"),
            "member with specifiers": ("src/a/f.h", "class A {\n  static inline std::expected<void, E> save();\n};\n",
                                       "save"),
            "an alias of expected": ("src/a/f.h", "template <typename T>\nusing NetResult = std::expected<T, int>;\n"
                                     "NetResult<Bytes> read(int fd);\n", "read"),
            "return type on two lines": ("src/a/f.h", "std::expected<std::vector<int>,\n              Error>\n"
                                         "load(int n);\n", "load"),
            "source file's own function": ("src/a/f.cpp", "namespace {\nstd::expected<int, E> step() { return 1; }\n}\n",
                                           "step"),
            "an alias of an alias": ("src/a/f.cpp", "template <typename T>\nusing AiResult = std::expected<T, int>;\n"
                                     "using Response = AiResult<Reply>;\nResponse exchange(int fd) { return {}; }\n",
                                     "exchange"),
            "template head on the same line": ("src/a/f.h", "template <typename T> std::expected<T, E> typed();\n",
                                               "typed"),
        }
        for label, (path, text, name) in cases.items():
            with self.subTest(label):
                status, report = check({path: text})
                self.assertEqual(status, 1)
                self.assertIn(f"{path}:", report)
                self.assertIn(f"{name} returns an expected value without [[nodiscard]]", report)

    def test_a_neighbours_mark_is_not_its_own(self):
        # The unmarked declaration right after a marked one, one or two lines down, as the mark once stood.
        cases = {
            "after a one-line declaration": "[[nodiscard]] std::expected<int, E> first();\n"
                                            "std::expected<int, E> second();\n",
            "after a declaration on two lines": "[[nodiscard]] std::expected<int, E> first(\n    int n);\n"
                                                "std::expected<int, E> second();\n",
            "after a friend with its own mark": "class A {\n  friend std::expected<A, E> first();\n};\n"
                                                "[[nodiscard]] std::expected<A, E> first();\n"
                                                "std::expected<void, E> second(A& a);\n",
            "after a template head": "[[nodiscard]] std::expected<int, E> first();\ntemplate <typename T>\n"
                                     "std::expected<T, E> second();\n",
        }
        for label, text in cases.items():
            with self.subTest(label):
                status, report = check({"src/a/f.h": text})
                self.assertEqual(status, 1)
                self.assertIn("second returns an expected value without [[nodiscard]]", report)
                self.assertNotIn("first returns", report)


class LetPass(unittest.TestCase):
    def test_marked_or_not_a_first_declaration(self):
        status, report = check({
            "src/a/f.h": """\
                [[nodiscard]] std::expected<int, E> parse(std::string_view text);
                [[nodiscard]]
                std::expected<int, E> parse_on_the_next_line();
                template <typename T>
                [[nodiscard]] std::expected<T, E> typed();
                template <typename T> [[nodiscard]] std::expected<T, E> typed_on_one_line();
                [[nodiscard]] static
                    std::expected<int, E> specifier_before_the_line_break();
                class A {
                  [[nodiscard]] virtual std::expected<void, E> save() = 0;
                  friend std::expected<A, E> make_a();
                };
                [[nodiscard]] std::expected<A, E> make_a();
                // std::expected<int, E> in_a_comment();
                using Callback = std::function<std::expected<int, E>(int)>;
                """,
            "src/a/f.cpp": """\
                std::expected<int, E> parse(std::string_view text) { return 1; }
                std::expected<void, E> A::save() { return {}; }
                void f() {
                  std::expected<int, E> value = parse("x");
                  auto lambda = [](int) -> std::expected<int, E> { return 1; };
                  const char* text = "std::expected<int, E> in_a_text();";
                }
                """,
        })
        self.assertEqual((status, report), (0, ""))


if __name__ == "__main__":
    unittest.main()
