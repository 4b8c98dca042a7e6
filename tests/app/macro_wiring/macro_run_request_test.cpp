/*
 * Drives macro requests through an in-memory clipboard and a history file in a temporary folder,
 * with a lambda standing where the macro process would run. Each case gets a fresh fixture whose
 * clipboard holds "input", so the clipboard text and the entry count afterwards show whether the
 * request published its output or left both alone. A separate test pins the exact mode word that,
 * together with a confirmation, allows advanced processes.
 */
#include "app/macro_wiring/macro_run_request.h"

#include "clipboard/system_clipboard_port.h"
#include "platform/memory/memory_clipboard_system.h"
#include "store/history_full_store.h"
#include "store/shared_history.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

// Members are built from top to bottom: the folder before the history file inside it, the
// clipboard system before the port made from it, and both history and port before the service.
struct MacroRequestFixture {
  test::TempFolder folder{"macro-request"};
  std::shared_ptr<SharedHistory> history{
      new_shared_history(*open_history_full_store(folder.path() / "history.json"), 100)};
  std::shared_ptr<MemoryClipboardSystem> system = std::make_shared<MemoryClipboardSystem>();
  std::shared_ptr<SystemClipboardPort> port =
      std::make_shared<SystemClipboardPort>(*system, ClipboardLimits{}, [](std::chrono::milliseconds) {});
  ClipboardHistoryService service{history, port};

  // Publishing through the port fills the clipboard but adds no history entry, which is why the
  // failing cases can expect a size of 0.
  MacroRequestFixture() {
    (void)publish_clipboard_via_port(service, *assemble_clipboard_data("input", {}, {}, {}, {}));
  }
  std::string clipboard_text() { return read_clipboard_via_port(service)->text().value_or("<none>"); }
  size_t history_size() { return list_history_entries_locked(*history)->size(); }
};

TEST(MacroRunRequest, TheMacrosTextIsPublishedAndRecordedOrNothingChanges) {
  struct Case {
    const char* name;
    // The zero byte case passes the length 3; without it the string would end at the zero byte and
    // hold just "a".
    std::expected<std::string, MacroErrorCode> output;
    bool with_identity;
    std::optional<std::string> error;
    const char* clipboard_after;
  } cases[] = {
      {"success", std::string("INPUT"), true, std::nullopt, "INPUT"},
      {"the macro failed", std::unexpected(MacroErrorCode::ProcessTimedOut), true, "macro_unavailable", "input"},
      {"a zero byte in the output", std::string("a\0b", 3), true, "macro_result_invalid", "input"},
      {"no item identity", std::string("INPUT"), false, "macro_commit_failed", "input"},
  };
  for (const auto& c : cases) {
    MacroRequestFixture f;
    std::string seen_input;
    bool seen_advanced = false;
    const MacroDefinitionRunner runner = [&](std::string_view id, const ClipboardData& input, bool advanced) {
      EXPECT_EQ(id, "upper");
      seen_input = input.text().value_or("");
      seen_advanced = advanced;
      return c.output;
    };
    // A missing identity fails the commit, not the run: the runner is still expected to have seen
    // "input".
    const auto identity = c.with_identity ? new_item_identity() : std::nullopt;
    const auto result = run_macro_request(f.service, runner, "upper", true, identity);
    EXPECT_EQ(result ? std::nullopt : std::optional(result.error()), c.error) << c.name;
    EXPECT_EQ(seen_input, "input") << c.name;
    EXPECT_TRUE(seen_advanced) << c.name;
    EXPECT_EQ(f.clipboard_text(), c.clipboard_after) << c.name;
    EXPECT_EQ(f.history_size(), c.error ? 0u : 1u) << c.name;
  }
}

TEST(MacroRunRequest, OnlyTheExactAdvancedModeWithConfirmationAllowsAdvancedProcesses) {
  EXPECT_TRUE(macro_advanced_allowed("Advanced", true));
  EXPECT_FALSE(macro_advanced_allowed("Advanced", false));
  EXPECT_FALSE(macro_advanced_allowed("advanced", true));
  EXPECT_FALSE(macro_advanced_allowed("Advanced ", true));
  EXPECT_FALSE(macro_advanced_allowed("Safe", true));
}

}  // namespace
}  // namespace rararodar
