/*
 * Checks the translation of English status texts into Japanese. The first test walks the raw
 * table, in which each line holds an English text, a tab and its translation, and ends with a line
 * feed. The parameterised test then sends single texts through the lookup and compares the
 * results. A text that matches no entry or pattern must come back unchanged, so many cases differ
 * from a known text by just one character.
 */
#include "transform/status_text_localization.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace rararodar {
namespace {

TEST(StatusTextTable, HasItsExactSizeAndUniqueEnglishTexts) {
  const std::string_view table = status_text_table();
  // Counts bytes, not characters, and Japanese text takes several bytes per character in UTF-8.
  // Any change to the table has to be matched here, and an added or removed line also in the line
  // count below.
  EXPECT_EQ(table.size(), 13120u);
  std::set<std::string_view> english;
  size_t lines = 0;
  for (size_t start = 0; start < table.size();) {
    const size_t end = table.find('\n', start);
    // This has to be an assertion that ends the test: npos + 1 wraps to 0, and the loop would
    // start over without end.
    ASSERT_NE(end, std::string_view::npos) << "every line ends with a line feed";
    const std::string_view line = table.substr(start, end - start);
    const size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string_view::npos) << line;
    // The set holds views into the table rather than copies. insert reports false in second when
    // the text is already there, since a repeated English key would make its translation
    // ambiguous.
    EXPECT_TRUE(english.insert(line.substr(0, tab)).second) << "duplicate: " << line.substr(0, tab);
    ++lines;
    start = end + 1;
  }
  EXPECT_EQ(lines, 123u);
}

// The name becomes part of the test's name, so it must be unique and made of letters, digits or
// underscores.
struct LocalizeCase {
  std::string name;
  std::string english;
  std::string japanese;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of the
// type. Failures then show both texts readably.
void PrintTo(const LocalizeCase& c, std::ostream* out) {
  *out << testing::PrintToString(c.english) << " shows as " << testing::PrintToString(c.japanese);
}

class LocalizeStatusText : public testing::TestWithParam<LocalizeCase> {};

TEST_P(LocalizeStatusText, MapsOrKeepsTheText) {
  EXPECT_EQ(localize_status_text(GetParam().english), GetParam().japanese);
}

// Matching is exact: a missing full stop, an added space or another case leaves the text as it
// was. Some texts are built from parts. A joined status is translated on both sides of the bar,
// and " | " becomes " / ". The disk-full sentence is translated only after a known text and one
// space, so "Nothing known." keeps it in English. Counts accept digits alone and copy them as they
// stand: 007 stays 007, while -12, 1,000 and an empty count leave the whole text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocalizeStatusText,
    testing::Values(
        LocalizeCase{"ExactText", "History cleared.", "履歴を消去しました。"},
        LocalizeCase{"WithoutItsFullStop", "History cleared", "History cleared"},
        LocalizeCase{"WithATrailingSpace", "History cleared. ", "History cleared. "},
        LocalizeCase{"InLowerCase", "history cleared.", "history cleared."},
        LocalizeCase{"Monitoring", "Monitoring text clipboard changes.",
                     "クリップボードのテキスト変更を監視しています。"},
        LocalizeCase{"ConsentRequired", "AI consent is required for this transformation.",
                     "この変換にはAIへの送信同意が必要です。"},
        LocalizeCase{"SuperKey", "Win hotkeys are not supported.", "Superキーを使うホットキーには対応していません。"},
        LocalizeCase{"JoinedStatus", "Auto-paste: available | AI: ai_transport_unavailable",
                     "自動貼り付け: 利用可能 / AI: 接続を利用できません"},
        // Two English texts share one Japanese text.
        LocalizeCase{"RequestRunning", "AI request running.", "AI処理を実行しています。"},
        LocalizeCase{"RequestIsRunning", "AI request is running.", "AI処理を実行しています。"},
        LocalizeCase{"RecommendationWithEllipsis", "AI recommendation is running\u2026", "おすすめを取得しています…"},
        LocalizeCase{"RecommendationWithThreeDots", "AI recommendation is running...",
                     "AI recommendation is running..."},
        // A failed write names the full disk after its own text.
        LocalizeCase{"DeleteWithoutSpace", "History item was not deleted. No space is left on the disk.",
                     "履歴を削除できませんでした。ディスクの空き容量がありません。"},
        LocalizeCase{"ClearWithoutSpace", "History was not cleared. No space is left on the disk.",
                     "履歴を消去できませんでした。ディスクの空き容量がありません。"},
        LocalizeCase{"CopyWithoutSpace", "Clipboard update was not saved. No space is left on the disk.",
                     "クリップボードの更新を保存できませんでした。ディスクの空き容量がありません。"},
        LocalizeCase{"UndoWithoutSpace",
                     "Undo of the last history delete or clear was not saved. No space is left on the disk.",
                     "直前の履歴削除・消去の取り消しを保存できませんでした。ディスクの空き容量がありません。"},
        LocalizeCase{"UnknownTextWithoutSpace", "Nothing known. No space is left on the disk.",
                     "Nothing known. No space is left on the disk."},
        LocalizeCase{"ReasonWithoutItsSpace", "History was not cleared.No space is left on the disk.",
                     "History was not cleared.No space is left on the disk."},
        LocalizeCase{"HistoryCount", "12 history item(s)", "履歴: 12件"},
        LocalizeCase{"HistoryCountWithoutDigits", " history item(s)", " history item(s)"},
        LocalizeCase{"HistoryCountNegative", "-12 history item(s)", "-12 history item(s)"},
        LocalizeCase{"HistoryCountLeadingSpace", " 12 history item(s)", " 12 history item(s)"},
        LocalizeCase{"HistoryCountWithComma", "1,000 history item(s)", "1,000 history item(s)"},
        LocalizeCase{"SnippetCount", "0 snippet(s)", "定型文: 0件"},
        LocalizeCase{"ApprovalCount", "3 active definition approval(s).", "有効な定義別承認: 3件"},
        LocalizeCase{"ApprovalCountWithoutFullStop", "3 active definition approval(s)",
                     "3 active definition approval(s)"},
        LocalizeCase{"ModelCountLeadingZeros", "Loaded 007 validated models.", "検証済みモデルを007件取得しました。"},
        LocalizeCase{"ModelCountWithoutDigits", "Loaded  validated models.", "Loaded  validated models."},
        LocalizeCase{"ModelCountWithoutFullStop", "Loaded 7 validated models", "Loaded 7 validated models"},
        // Every text the update page shows.
        LocalizeCase{"CheckingForUpdates", "Checking for updates\u2026", "更新を確認しています…"},
        LocalizeCase{"InstallerStarted", "The installer was started. Rararodar will close for the update.",
                     "インストーラーを起動しました。更新のためRararodarを終了します。"},
        LocalizeCase{"InstallerNotVerified", "The installer update could not be verified or started.",
                     "インストーラーの更新を検証または開始できませんでした。"},
        LocalizeCase{"EmptyText", "", ""}),
    [](const testing::TestParamInfo<LocalizeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace rararodar
