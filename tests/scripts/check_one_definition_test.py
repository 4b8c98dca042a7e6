#!/usr/bin/env python3
"""Runs scripts/check-one-definition over small trees: what it must report and what it must let pass."""
import unittest

from script_tree import check_tree


def check(files):
    """(exit status, report) of the check over a tree made of `files` (relative path -> text)."""
    return check_tree("check-one-definition", files)


class ReportedTwice(unittest.TestCase):
    def test_same_qualified_name_in_two_files(self):
        cases = {
            "two structs with inline comparisons": (
                "namespace rararodar {\nstruct FileIdentity {\n  int inode = 0;\n"
                "  bool operator==(const FileIdentity&) const = default;\n};\n}\n",
                "namespace rararodar {\n\nstruct [[nodiscard]] FileIdentity final {\n  long device;\n};\n}\n",
                "rararodar::FileIdentity"),
            "enum and class template": (
                "namespace rararodar {\nenum class Shape : int { A };\n}\n",
                "namespace rararodar {\ntemplate <typename T, class U = int>\nclass Shape {};\n}\n",
                "rararodar::Shape"),
            "aliases in a nested namespace": (
                "namespace rararodar::test {\nusing Snapshot = int;\n}\n",
                "namespace rararodar {\nnamespace test {\nusing Snapshot = int;\n}\n}\n",
                "rararodar::test::Snapshot"),
            "in a source file after a function": (
                "namespace rararodar {\nvoid f(struct stat* s) { struct Local {}; }\nstruct Row { int a; };\n}\n",
                'extern "C" {\n}\nnamespace rararodar {\nunion Row { int a; };\n}\n',
                "rararodar::Row"),
        }
        for label, (first, second, name) in cases.items():
            with self.subTest(label):
                status, report = check({"src/a/first.h": first, "src/b/second.cpp": second})
                self.assertEqual(status, 1)
                self.assertIn(name + " is defined in 2 files", report)
                self.assertIn("src/a/first.h", report)
                self.assertIn("src/b/second.cpp", report)


class LetPass(unittest.TestCase):
    def test_names_that_are_not_two_definitions(self):
        cases = {
            "forward declaration": ("namespace rararodar {\nstruct Row;\nclass Row;\nenum class Kind : int;\n}\n"),
            "unnamed namespace": ("namespace rararodar {\nnamespace {\nstruct Row {};\nenum class Kind { A };\n}\n}\n"),
            "other namespace": ("namespace rararodar::other {\nstruct Row {};\n}\n"),
            "nested in a class": ("namespace rararodar {\nstruct Outer {\n  struct Row {};\n  using Kind = int;\n};\n}\n"),
            "specialisation": ("namespace std {\ntemplate <>\nstruct hash<rararodar::Row> {};\n}\n"
                               "namespace rararodar {\ntemplate <>\nstruct Holder<Row> {};\n}\n"),
            "function returning the type": ("namespace rararodar {\nstruct Row make_row() { return {}; }\n}\n"),
            "comments and strings": ("// struct Row {};\n/* namespace rararodar { struct Row {}; } */\n"
                                     'const char* t = "namespace rararodar { struct Row {}; }";\n'
                                     "#define ROW struct Row {};\n"),
            "using declarations": ("namespace rararodar {\nusing namespace std;\nusing std::string;\n"
                                   "namespace fs = std::filesystem;\n}\n"),
        }
        original = ("namespace rararodar {\nstruct Row {};\nenum class Kind { A };\nstruct Holder {};\n}\n"
                    "namespace std {\nstruct hash {};\n}\n")
        for label, text in cases.items():
            with self.subTest(label):
                status, report = check({"src/a/original.h": original, "src/b/other.cpp": text})
                self.assertEqual((status, report), (0, ""))

    def test_unnamed_namespaces_in_two_files(self):
        private = "namespace rararodar {\nnamespace {\nstruct Row {};\nusing Kind = int;\n}  // namespace\n}\n"
        status, report = check({"src/a/first.cpp": private, "src/b/second.cpp": private})
        self.assertEqual((status, report), (0, ""))

    def test_one_file_is_not_compared_with_itself(self):
        status, report = check({"src/a/only.h": "namespace rararodar {\nstruct Row {};\n}\n"
                                                "namespace rararodar {\nstruct Row {};\n}\n"})
        self.assertEqual((status, report), (0, ""))


if __name__ == "__main__":
    unittest.main()
