/*
 * Drives ShellDialogPort against a scripted presenter and a recording opener, so no real dialog or
 * browser appears. The script decides whether a request is answered at once or stays open until
 * the test answers it, cancels it, stops the port or lets its deadline pass. Requests block their
 * caller, so tests that act on an open dialog run the request on a second thread and wait for the
 * dialog first. The active request count has to return to zero once dialogs have ended.
 */
#include "transform/file_dialog_requests.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "common/clock.h"
#include "platform/memory/scripted_file_dialog.h"
#include "transform/fake_desktop.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using Script = ScriptedFileDialogPresenter::Script;

class FileDialogRequests : public testing::Test {
 protected:
  std::shared_ptr<ScriptedFileDialogPresenter> presenter = std::make_shared<ScriptedFileDialogPresenter>();
  std::shared_ptr<test::RecordingOpener> opener = std::make_shared<test::RecordingOpener>();
  ShellDialogPort port{presenter, opener};
  // Atomic because a test sets it from its own thread while a request on another thread watches
  // it.
  std::atomic<uint8_t> cancel{0};
  // Deadlines are absolute tick counts, not durations; a minute ahead keeps the timeout out of
  // tests that do not want it.
  uint64_t far_deadline() const { return tick_count_now_ms() + 60000; }
};

TEST_F(FileDialogRequests, ReturnsTheChosenPath) {
  presenter->set_script(Script::AnswerAtOnce, std::string("/home/u/Pictures/shot.png"));
  EXPECT_EQ(port.ask_save_file({"image.png"}, far_deadline(), cancel), "/home/u/Pictures/shot.png");
  EXPECT_EQ(presenter->last_suggested_name(), "image.png");
  EXPECT_EQ(presenter->last_mode(), FileDialogMode::SaveFile);
  EXPECT_EQ(port.ask_folder({}, far_deadline(), cancel), "/home/u/Pictures/shot.png");
  EXPECT_EQ(presenter->last_mode(), FileDialogMode::PickFolder);
  EXPECT_EQ(presenter->last_suggested_name(), std::nullopt);
  EXPECT_EQ(port.active_requests(), 0u);
}

TEST_F(FileDialogRequests, RefusesTooManyArgumentsAndSetFlagsWithoutShowing) {
  EXPECT_EQ(port.ask_save_file({"a", "b", "c", "d", "e"}, far_deadline(), cancel),
            std::unexpected(DialogError::Cancelled));
  EXPECT_EQ(port.ask_folder({"a", "b", "c"}, far_deadline(), cancel), std::unexpected(DialogError::Cancelled));
  cancel = 1;
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::Cancelled));
  cancel = 0;
  port.set_stopping();
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::Stopping));
  // Covers the calls above: each refusal came before the presenter was asked to show anything.
  EXPECT_EQ(presenter->shown_count(), 0);
  EXPECT_TRUE(port.ask_save_file({"1", "2", "3", "4"}, far_deadline(), cancel).error() == DialogError::Stopping);
}

TEST_F(FileDialogRequests, ChecksTheChosenPathAndPassesDialogErrors) {
  presenter->set_script(Script::AnswerAtOnce, std::string(""));
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::InvalidPath));
  // The explicit length 4 keeps the NUL and the b after it; built from the bare literal, the
  // string would end at /a.
  presenter->set_script(Script::AnswerAtOnce, std::string("/a\0b", 4));
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::InvalidPath));
  presenter->set_script(Script::AnswerAtOnce, std::unexpected(DialogError::Cancelled));
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::Cancelled));
  presenter->set_script(Script::SendNoHandle);
  EXPECT_EQ(port.ask_save_file({}, far_deadline(), cancel), std::unexpected(DialogError::Failure));
  EXPECT_EQ(port.active_requests(), 0u);
}

TEST_F(FileDialogRequests, APastDeadlineShowsThenClosesTheDialog) {
  presenter->set_script(Script::WaitForUser);
  // Already one millisecond late on entry, yet the dialog is shown once and then closed, unlike a
  // set cancel flag, which ends the request before anything is shown.
  EXPECT_EQ(port.ask_save_file({}, tick_count_now_ms() - 1, cancel), std::unexpected(DialogError::TimedOut));
  EXPECT_EQ(presenter->shown_count(), 1);
  EXPECT_EQ(presenter->close_calls(), 1);
  EXPECT_EQ(port.active_requests(), 0u);
}

TEST_F(FileDialogRequests, CancellingClosesTheOpenDialogQuickly) {
  presenter->set_script(Script::WaitForUser);
  auto request = std::async(std::launch::async, [&] { return port.ask_save_file({}, far_deadline(), cancel); });
  // Setting the flag before the dialog is open could take the early refusal instead and leave the
  // closing untested.
  ASSERT_TRUE(presenter->wait_until_open(5s));
  const auto cancelled_at = std::chrono::steady_clock::now();
  cancel = 1;
  EXPECT_EQ(request.get(), std::unexpected(DialogError::Cancelled));
  EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, 500ms);
}

TEST_F(FileDialogRequests, UserAnswerWhileWaiting) {
  presenter->set_script(Script::WaitForUser);
  auto request = std::async(std::launch::async, [&] { return port.ask_folder({}, far_deadline(), cancel); });
  ASSERT_TRUE(presenter->wait_until_open(5s));
  presenter->answer_open_dialog(std::string("/home/u/out"));
  EXPECT_EQ(request.get(), "/home/u/out");
}

TEST_F(FileDialogRequests, ShutdownEndsOpenDialogsAndWaitsForThem) {
  presenter->set_script(Script::WaitForUser);
  auto request = std::async(std::launch::async, [&] { return port.ask_save_file({}, far_deadline(), cancel); });
  ASSERT_TRUE(presenter->wait_until_open(5s));
  EXPECT_EQ(port.active_requests(), 1u);
  EXPECT_TRUE(port.stop_and_wait(5s));
  // Checked before the result is fetched: stop_and_wait itself has to bring the count to zero.
  EXPECT_EQ(port.active_requests(), 0u);
  EXPECT_EQ(request.get(), std::unexpected(DialogError::Stopping));
}

// The caller gets Failure rather than TimedOut when closing does not work, and the request keeps
// its place in the count. The late answer ends the dialog, which then lets stop_and_wait finish.
TEST_F(FileDialogRequests, AnUnclosableDialogFailsTheRequestButStillCountsUntilItEnds) {
  presenter->set_script(Script::WaitForUser);
  presenter->set_close_fails(true);
  EXPECT_EQ(port.ask_save_file({}, tick_count_now_ms() - 1, cancel), std::unexpected(DialogError::Failure));
  EXPECT_EQ(port.active_requests(), 1u);
  presenter->answer_open_dialog(std::string("/late"));
  EXPECT_TRUE(port.stop_and_wait(5s));
}

TEST_F(FileDialogRequests, OpensCheckedUrls) {
  EXPECT_EQ(port.open_url_checked("https://example.com/", cancel), ShellLaunchResult::Opened);
  EXPECT_EQ(port.open_url_checked("http://user@host/", cancel), ShellLaunchResult::Invalid);
  EXPECT_EQ(opener->opened, std::vector<std::string>{"https://example.com/"});
}

}  // namespace
}  // namespace rararodar
