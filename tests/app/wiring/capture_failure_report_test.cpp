#include "app/wiring/capture_failure_report.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

TEST(CaptureFailureReport, OneSafeLineForEachChangeTheHistoryCouldNotSave) {
  ClipboardChangeCompletion completion;
  completion.status = ClipboardCaptureStatus::NotSaved;
  completion.failure = "the history could not save it: io: /data/\xFF\x1B[2Jhistory.json: No space left on device";
  EXPECT_EQ(capture_failure_line(completion),
            "rararodar: a copy was not saved to the clipboard history: the history could not save it: io: "
            "/data/\\xFF\\u{1B}[2Jhistory.json: No space left on device\n");

  // Nothing for changes that were saved, or not meant for the history (own writes, failed reads).
  completion.status = ClipboardCaptureStatus::Saved;
  EXPECT_EQ(capture_failure_line(completion), std::nullopt);
  completion.status = ClipboardCaptureStatus::NotSaved;
  completion.failure.clear();
  EXPECT_EQ(capture_failure_line(completion), std::nullopt);
}

}  // namespace
}  // namespace rararodar
