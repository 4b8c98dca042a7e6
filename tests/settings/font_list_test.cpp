/*
 * Tests how font names become the choices in the settings and how a typed filter narrows them,
 * then compares the system's font list with the output of fc-list. Despite its name,
 * is_font_installed returns a list: the cleaned names together with the current setting and the
 * default font. The last test feeds the real system list through that same function.
 */
#include "platform/font_enumeration.h"
#include "settings/font_list.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace rararodar {
namespace {

using Names = std::vector<std::string>;

TEST(FontCandidates, CleansDeduplicatesAndSortsTheListedNames) {
  // Names differing only in case count once and the first spelling stays, also for the accented
  // pair at "toile". Names with a leading "@", blank names and names with control characters are
  // dropped. The length limit is 256 bytes: the 257 x's go, the 256 y's stay.
  const Names listed = {"Arial", "Arial", "ARIAL", "@MS Gothic", "MS Gothic", "  ", "", "Bad\tName",
                        "Bad\xc2\x85Name", std::string(257, 'x'), std::string(256, 'y'), "\xc3\x89toile",
                        "\xc3\xa9toile", "cascadia mono", "Zeta", "beta"};
  const Names candidates = is_font_installed(listed, "Cascadia Mono");
  // Sorting ignores case, which puts "beta" between "Arial" and "Cascadia Mono". The listed
  // "cascadia mono" gives way to the spelling of the current setting.
  EXPECT_EQ(candidates, (Names{"Arial", "beta", "Cascadia Mono", "MS Gothic", std::string(256, 'y'), "Zeta",
                               "\xc3\x89toile"}));
}

TEST(FontCandidates, CurrentSettingAndDefaultAreAlwaysThereAsWritten) {
  // The setting's "arial" replaces the listed "Arial", and the default is added although it was
  // not listed.
  EXPECT_EQ(is_font_installed({"Arial", "Courier"}, "arial"), (Names{"arial", "Cascadia Mono", "Courier"}));
  EXPECT_EQ(is_font_installed({}, "Not Installed Font"), (Names{"Cascadia Mono", "Not Installed Font"}));
  EXPECT_EQ(is_font_installed({"CASCADIA MONO"}, "Cascadia Mono"), (Names{"Cascadia Mono"}));
}

TEST(FontCandidates, FilterTrimsAndIgnoresCase) {
  const Names candidates = {"Cascadia Mono", "DejaVu Sans", "DejaVu Sans Mono", "Noto Sans Mono CJK JP", "\xc3\x89toile"};
  EXPECT_EQ(filter_font_families(candidates, "  MONO \t"),
            (Names{"Cascadia Mono", "DejaVu Sans Mono", "Noto Sans Mono CJK JP"}));
  EXPECT_EQ(filter_font_families(candidates, "   "), candidates);
  EXPECT_EQ(filter_font_families(candidates, ""), candidates);
  // Case is ignored beyond ASCII too: the small accented letter finds the capital one.
  EXPECT_EQ(filter_font_families(candidates, "\xc3\xa9TOI"), (Names{"\xc3\x89toile"}));
  EXPECT_TRUE(filter_font_families(candidates, "Helvetica").empty());
}

// fc-list escapes "\", "-", ":" and "," in names and separates a font's names with ",".
std::vector<std::string> split_fc_list_line(const std::string& line) {
  // There is one name from the start, so back() is valid at once; an empty line gives one empty
  // name. "A\-B,C" gives "A-B" and "C".
  std::vector<std::string> names(1);
  for (size_t i = 0; i < line.size(); ++i) {
    // A backslash at the very end has nothing to escape and is kept as a character.
    if (line[i] == '\\' && i + 1 < line.size()) {
      names.back().push_back(line[++i]);
    } else if (line[i] == ',') {
      names.emplace_back();
    } else {
      names.back().push_back(line[i]);
    }
  }
  return names;
}

TEST(FontEnumeration, ListsWhatFcListReports) {
  FILE* pipe = ::popen("fc-list : family 2>/dev/null", "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  // If the shell cannot find fc-list the status is not zero, and the test stops here with a clear
  // message.
  ASSERT_EQ(::pclose(pipe), 0) << "fc-list is needed for this test";

  std::set<std::string> expected;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // A last line without a newline ends at the end of the output, and start then moves past it
    // and ends the loop.
    if (end == std::string::npos) end = output.size();
    const std::string line = output.substr(start, end - start);
    if (!line.empty()) {
      for (auto& name : split_fc_list_line(line)) expected.insert(name);
    }
    start = end + 1;
  }

  const auto listed = list_font_families();
  const std::set<std::string> actual(listed.begin(), listed.end());
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(actual, expected);
  // Fonts with the same family in several files come once per file, as the system reports them.
  EXPECT_GE(listed.size(), actual.size());

  const auto candidates = is_font_installed(listed, "Cascadia Mono");
  for (const auto& name : expected) {
    // is_font_installed drops these names, so they cannot be among the candidates.
    if (name.starts_with('@')) continue;
    bool found = false;
    for (const auto& candidate : candidates) found = found || lower_case_text(candidate) == lower_case_text(name);
    EXPECT_TRUE(found) << name;
  }
}

}  // namespace
}  // namespace rararodar
