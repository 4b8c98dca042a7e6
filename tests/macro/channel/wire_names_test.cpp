/*
 * Checks the fixed names that enums have on the wire, and the texts of the macro error codes. A
 * name may arrive as a plain string or as an object with that name as its one key and null as its
 * value; both forms must match exactly, including case.
 */
#include "macro/channel/macro_error_code.h"
#include "macro/channel/wire_names.h"
#include "platform/pipe_error.h"

#include <gtest/gtest.h>

#include <set>

namespace rararodar {
namespace {

JsonRecordResult<MessageButtons> buttons(std::string_view text) {
  return read_whole_json<MessageButtons>(text, read_message_buttons);
}

TEST(WireNames, BothFormsOfANameAndNothingElse) {
  EXPECT_EQ(*buttons(R"("okCancel")"), MessageButtons::OkCancel);
  EXPECT_EQ(*buttons(R"( { "okCancel" : null } )"), MessageButtons::OkCancel);
  const char* refused[] = {R"({"okCancel":false})", R"({"ok":null,"ok":null})", R"("Ok")",  R"("OKCANCEL")",
                           R"(" ok")",               R"("")",                  R"({})",    R"({"ok"})",
                           R"({"ok":})",             R"(1)",                   R"(["ok"])", ""};
  for (const char* text : refused) EXPECT_FALSE(buttons(text)) << text;
  EXPECT_EQ(*read_whole_json<LaunchKind>(R"("\u0053afePinned")", read_launch_kind), LaunchKind::SafePinned);
  // A name that belongs to another enum is no better than an unknown one.
  EXPECT_FALSE(read_whole_json<Capability>(R"("SafePinned")", read_capability));
  EXPECT_EQ(*read_whole_json<AssetLedgerState>(R"("DocumentCommitted")", read_asset_ledger_state),
            AssetLedgerState::DocumentCommitted);
  const auto unknown = buttons(R"("maybe")");
  ASSERT_FALSE(unknown);
  EXPECT_EQ(unknown.error().kind, JsonRecordErrorKind::UnknownVariant);
}

TEST(MacroErrorCodes, EveryCodeHasOneDistinctTextAndPipeFailuresMap) {
  // A set drops duplicates, so the size falls below 21 if two codes share a text.
  std::set<std::string_view> texts(kMacroErrorCodeTexts.begin(), kMacroErrorCodeTexts.end());
  EXPECT_EQ(texts.size(), 21u);
  for (size_t i = 0; i < kMacroErrorCodeTexts.size(); ++i) {
    // Ties each text's position to the enum's numeric value: both lists must be extended in the
    // same order.
    EXPECT_EQ(macro_error_from_text(kMacroErrorCodeTexts[i]), static_cast<MacroErrorCode>(i));
  }
  EXPECT_FALSE(macro_error_from_text("macro_success"));
  EXPECT_EQ(macro_error_from_pipe_error(PipeError::TimedOut), MacroErrorCode::ProcessTimedOut);
  EXPECT_EQ(macro_error_from_pipe_error(PipeError::Cancelled), MacroErrorCode::ProcessCancelled);
  EXPECT_EQ(macro_error_from_pipe_error(PipeError::IoFailed), MacroErrorCode::ProcessUnavailable);
}

}  // namespace
}  // namespace rararodar
