// The UI-thread poster of the capture road: records waiting when the event loop comes round are handed over
// in one pass, in order, each marked with what the later ones bring; every record's gate token ends with it.

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "app/wiring/capture_road_start.h"

namespace rararodar {
namespace {

QCoreApplication& application() {
  static int argc = 1;
  static char name[] = "app_completion_poster_test";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  return app;
}

struct Received {
  std::string name;
  bool later_record = false;
  bool later_content = false;
  bool later_preview = false;
  friend bool operator==(const Received&, const Received&) = default;
};

ClipboardChangeCompletion record(std::string name, bool content, bool preview) {
  ClipboardChangeCompletion completion;
  completion.failure = std::move(name);
  if (content) completion.new_clipboard_content = *assemble_clipboard_data(ClipboardParts{.text = completion.failure});
  if (preview) completion.quick_action_preview = QuickActionPreview{completion.failure, std::nullopt, "TEXT"};
  return completion;
}

uint64_t active_work(LifecycleGate& gate) { return gate.lock().lock()->active; }

class CompletionPosterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    application();
    ASSERT_TRUE(lifecycle_gate_start(*gate_));
    poster_ = ui_thread_completion_poster([this](ClipboardChangeCompletion completion) {
      received_.push_back({completion.failure, completion.later_record_follows, completion.later_content_follows,
                           completion.later_preview_follows});
    });
  }

  // Posts it holding a token of the gate.
  void post(ClipboardChangeCompletion completion) {
    completion.gate_token = lifecycle_gate_enter(gate_);
    ASSERT_TRUE(completion.gate_token);
    EXPECT_TRUE(poster_(std::move(completion)));
  }

  std::shared_ptr<LifecycleGate> gate_ = LifecycleGate::create();
  CompletionPoster poster_;
  std::vector<Received> received_;
};

TEST_F(CompletionPosterTest, ABurstIsOnePassInOrderMarkedWithWhatFollows) {
  post(record("saved first", true, false));
  post(record("own write", false, false));
  post(record("saved with card", true, true));
  post(record("not saved", false, false));
  EXPECT_TRUE(received_.empty()) << "nothing is handed over before the loop comes round";
  EXPECT_EQ(active_work(*gate_), 4u);

  QCoreApplication::processEvents();
  EXPECT_EQ(received_, (std::vector<Received>{{"saved first", true, true, true},
                                              {"own write", true, true, true},
                                              {"saved with card", true, false, false},
                                              {"not saved", false, false, false}}));
  EXPECT_EQ(active_work(*gate_), 0u);
}

TEST_F(CompletionPosterTest, ARecordAfterAPassStartsAPassOfItsOwn) {
  post(record("card, then own write", true, true));
  post(record("own write", false, false));
  QCoreApplication::processEvents();
  post(record("later copy", true, true));
  QCoreApplication::processEvents();
  // The card and content of the first stay shown: the record after it brought neither.
  EXPECT_EQ(received_, (std::vector<Received>{{"card, then own write", true, false, false},
                                              {"own write", false, false, false},
                                              {"later copy", false, false, false}}));
  EXPECT_EQ(active_work(*gate_), 0u);
}

// A record posted once the event loop will not come round again must not hold the exit: dropping the poster
// when the road stops releases it, though its task still waits.
TEST_F(CompletionPosterTest, DroppingThePosterReleasesTheRecordsAPassDidNotTakeYet) {
  post(record("posted as the loop ended", true, false));
  EXPECT_EQ(active_work(*gate_), 1u);
  poster_ = nullptr;
  EXPECT_EQ(active_work(*gate_), 0u);
  QCoreApplication::processEvents();
  EXPECT_TRUE(received_.empty());
}

}  // namespace
}  // namespace rararodar
