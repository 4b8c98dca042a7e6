#include "store/history_list_helpers.h"

#include <gtest/gtest.h>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <string>
#include <string_view>

namespace rararodar {
namespace {

// The characters the search compares byte by byte must have no lower case of their own.
TEST(HistorySearchFold, CharactersComparedInPlaceHaveNoCase) {
  for (const auto& [first, last] : {std::pair{0x2000, 0x207F}, std::pair{0x3000, 0x9FFF}}) {
    for (UChar32 code = first; code <= last; ++code) {
      icu::UnicodeString lowered(code);
      lowered.toLower(icu::Locale::getRoot());
      EXPECT_EQ(lowered, icu::UnicodeString(code)) << std::hex << code;
    }
  }
}

TEST(HistorySearchFold, TextMatchesWhateverItsCharactersAre) {
  struct Case {
    std::string_view text;
    std::string_view query;
    bool matches;
  };
  const Case cases[] = {
      {"東京の資料 REPORT “draft”…", "資料 rep", true},
      {"東京の資料 REPORT", "料 reb", false},
      {"会議 NOTES", "notes", true},
      // Cased letters beside or among the caseless ranges.
      {"ＡＢＣ 全角", "ａｂｃ", true},
      {"第Ⅻ章", "ⅻ", true},
      {"Ⓐ 丸", "ⓐ", true},
      {"Ärger 東京", "är", true},
      // Broken UTF-8 is searched as the replaced text, whichever bytes break it.
      {"東京\xE3\x81", "東京", true},
      {"\xE3\x81" "ABC", "abc", true},
      {"\xE9\xFF\x80 XYZ", "xyz", true},
  };
  for (const Case& c : cases) {
    HistoryEntry entry;
    entry.set_transformation_name("Clipboard");
    entry.set_description(std::string(c.text));
    EXPECT_EQ(history_entry_matches_search(entry, c.query), c.matches) << c.text << " / " << c.query;
  }
  EXPECT_EQ(unicode_lower("資料 REPORT Ⅻ"), "資料 report ⅻ");
}

}  // namespace
}  // namespace rararodar
