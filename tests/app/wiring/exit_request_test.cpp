// An exit asked for while work waits for the user, against a real event loop: the waits end at once, the
// work gives its tokens back, and the gate drains cleanly instead of at the deadline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <future>
#include <string>

#include "app/wiring/exit_request.h"
#include "common/clock.h"
#include "macro/host/pending_message.h"
#include "platform/memory/scripted_file_dialog.h"
#include "transform/fake_desktop.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "app_exit_request_tests";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

const MacroMessageKey kKey{std::string(64, 'a'), 1, 2};
const MessagePayload kQuestion{"Proceed?", "Asks", MessageButtons::OkCancel};
// The asker's own limit, so that a wait the exit fails to end fails the test instead of hanging it.
constexpr uint64_t kAskerLimitMs = 20000;
UserInteractionGate until_the_askers_limit() {
  return [deadline = tick_count_now_ms() + kAskerLimitMs] {
    return tick_count_now_ms() < deadline ? UserInteractionVerdict::GoOn : UserInteractionVerdict::RunStopped;
  };
}

struct Waits {
  std::shared_ptr<ScriptedFileDialogPresenter> presenter = std::make_shared<ScriptedFileDialogPresenter>();
  ExitRequestParts parts{LifecycleGate::create(), nullptr,
                         std::make_shared<ShellDialogPort>(presenter, std::make_shared<test::RecordingOpener>()),
                         std::make_shared<MacroMessageSlot>()};
  std::atomic<uint8_t> never_cancelled{0};

  // A worker that holds a token of the gate while its dialog waits for the user, as the image save does.
  std::future<std::expected<std::string, DialogError>> ask_for_file() {
    auto token = lifecycle_gate_enter(parts.gate);
    EXPECT_TRUE(token);
    return std::async(std::launch::async, [this, token = std::move(token)]() mutable {
      auto chosen = parts.dialogs->ask_save_file({"image.png"}, tick_count_now_ms() + kAskerLimitMs, never_cancelled);
      token.reset();
      return chosen;
    });
  }
  // A worker that holds a token while a macro's message waits for the user's answer.
  std::future<std::pair<bool, uint8_t>> ask_message() {
    auto token = lifecycle_gate_enter(parts.gate);
    EXPECT_TRUE(token);
    return std::async(std::launch::async, [this, token = std::move(token)]() mutable {
      const auto answer = submit_macro_message_request(parts.messages, kKey, kQuestion, until_the_askers_limit());
      token.reset();
      return answer;
    });
  }
};

// Before, the exit poll waited for the user until its deadline and the run ended as forced.
TEST(ExitRequest, EndsTheDialogAndTheMessageThatWaitForTheUserAndTheGateDrainsCleanly) {
  application();
  Waits waits;
  waits.presenter->set_script(ScriptedFileDialogPresenter::Script::WaitForUser);
  ASSERT_TRUE(lifecycle_gate_start(*waits.parts.gate));
  auto file = waits.ask_for_file();
  auto message = waits.ask_message();
  ASSERT_TRUE(waits.presenter->wait_until_open(10s)) << "the dialog never opened";
  ASSERT_TRUE(test::wait_for_pending(*waits.parts.messages, 10000)) << "the message never reached the slot";

  QTimer::singleShot(0, [&] { request_program_exit(waits.parts); });
  QCoreApplication::exec();

  EXPECT_EQ(file.get(), std::unexpected(DialogError::Stopping));
  EXPECT_EQ(waits.presenter->close_calls(), 1) << "the open dialog was not closed";
  EXPECT_EQ(message.get(), std::make_pair(true, uint8_t{3}));
  EXPECT_TRUE(shutdown_drain_check(*waits.parts.gate, nullptr)) << "the exit waited for its deadline";
  EXPECT_EQ(waits.parts.dialogs->active_requests(), 0u);
}

// Nothing asks the user once the exit began: a later dialog is not shown, a later message not offered.
TEST(ExitRequest, NothingAsksTheUserAfterTheExit) {
  application();
  Waits waits;
  waits.presenter->set_script(ScriptedFileDialogPresenter::Script::WaitForUser);
  ASSERT_TRUE(lifecycle_gate_start(*waits.parts.gate));
  QTimer::singleShot(0, [&] { request_program_exit(waits.parts); });
  QCoreApplication::exec();

  EXPECT_EQ(waits.parts.dialogs->ask_folder({}, tick_count_now_ms() + kAskerLimitMs, waits.never_cancelled),
            std::unexpected(DialogError::Stopping));
  EXPECT_EQ(waits.presenter->shown_count(), 0);
  EXPECT_EQ(submit_macro_message_request(waits.parts.messages, kKey, kQuestion, until_the_askers_limit()),
            std::make_pair(true, uint8_t{3}));
  EXPECT_FALSE(waits.parts.messages->pending());
}

}  // namespace
}  // namespace rararodar
