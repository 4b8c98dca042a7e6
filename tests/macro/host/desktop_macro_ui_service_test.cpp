/*
 * Plays the window's side of the macro UI service: one test answers questions through a shared
 * message slot, the other has a scripted presenter answer file dialogs. Showing a message blocks
 * until an answer arrives, so that call runs on a second thread while the test thread waits for
 * the slot to fill, answers it and then collects the choice from the future.
 */
#include "macro/host/desktop_macro_ui_service.h"

#include "common/clock.h"
#include "platform/memory/scripted_file_dialog.h"

#include "pending_message.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

const MessageIdentity kIdentity{std::string(64, 'c'), 3, 4, 0};

TEST(DesktopMacroUiService, AMessageWaitsInTheSlotForTheButtonTheUserPressed) {
  auto slot = std::make_shared<MacroMessageSlot>();
  DesktopMacroUiService service(nullptr, slot);
  const MessagePayload payload{"Continue?", "Macro", MessageButtons::OkCancel};
  // Code 7 matches neither button and comes back as no choice, not as Cancel.
  for (const auto& [code, expected] : {std::pair{kMacroMessageOk, std::optional(MessageChoice::Ok)},
                                       std::pair{kMacroMessageCancel, std::optional(MessageChoice::Cancel)},
                                       std::pair{uint8_t{7}, std::optional<MessageChoice>()}}) {
    auto shown = std::async(std::launch::async, [&] {
      return service.show_message(kIdentity, payload, [] { return UserInteractionVerdict::GoOn; });
    });
    const auto pending = test::wait_for_pending(*slot);
    ASSERT_TRUE(pending);
    // The key is the identity without its last field, the 0.
    EXPECT_EQ(pending->key, (MacroMessageKey{kIdentity.launch_id, 3, 4}));
    EXPECT_EQ(pending->message, payload);
    ASSERT_TRUE(slot->answer(pending->key, pending->sequence, {false, code}));
    EXPECT_EQ(shown.get(), expected) << testing::PrintToString(code);
  }
  // Nobody answers here, so the verdict alone has to end the call, and it must leave no question
  // behind in the slot.
  EXPECT_EQ(service.show_message(kIdentity, payload, [] { return UserInteractionVerdict::CallGone; }), std::nullopt);
  EXPECT_FALSE(slot->pending());
}

TEST(DesktopMacroUiService, FileDialogsGoThroughTheSharedPort) {
  auto presenter = std::make_shared<ScriptedFileDialogPresenter>();
  presenter->set_script(ScriptedFileDialogPresenter::Script::AnswerAtOnce, std::string("/home/u/out.txt"));
  DesktopMacroUiService service(std::make_shared<ShellDialogPort>(presenter, nullptr), nullptr);
  CancelFlagByte cancel{0};
  const uint64_t deadline = tick_count_now_ms() + 5'000;
  EXPECT_EQ(service.choose_save_file({"out.txt"}, deadline, cancel), "/home/u/out.txt");
  EXPECT_EQ(service.choose_folder({}, deadline, cancel), "/home/u/out.txt");
  // Five suggested names are refused before a dialog is shown, as is the call with the cancel flag
  // set; the count of two below covers just the first two calls.
  EXPECT_EQ(service.choose_save_file({"a", "b", "c", "d", "e"}, deadline, cancel), std::nullopt);
  cancel = 1;
  EXPECT_EQ(service.choose_folder({}, deadline, cancel), std::nullopt);
  EXPECT_EQ(presenter->shown_count(), 2);
}

}  // namespace
}  // namespace rararodar
