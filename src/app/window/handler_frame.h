#pragma once

// How handler work leaves the UI thread and comes back: the worker start, and the completion that
// carries the handler's token, its single-run flag and its generation back to the UI thread.

#include <QObject>
#include <QPointer>

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "runtime/lifecycle_gate.h"

namespace rararodar {

// What a worker carries back: the token (when the handler held one), the UI thread and the window, weakly.
struct CompletionContext {
  std::optional<LifecycleToken> token;
  std::thread::id ui_thread;
  QPointer<QObject> window;
};

// A one-shot result for the UI thread. Move-only; run at most once. Running or dropping it unrun both end
// in the same clean-up: the single-run flag is cleared and the token released, last.
class UiCompletion {
 public:
  using Apply = std::move_only_function<void()>;

  UiCompletion(CompletionContext context, Apply apply);
  UiCompletion(UiCompletion&& other) noexcept;
  UiCompletion& operator=(UiCompletion&&) = delete;
  UiCompletion(const UiCompletion&) = delete;
  UiCompletion& operator=(const UiCompletion&) = delete;
  ~UiCompletion();

  // Applies only while `current` still holds `carried`: a newer request makes this result stale.
  UiCompletion& only_if_newest(std::shared_ptr<std::atomic<uint64_t>> current, uint64_t carried);
  // The flag this completion clears when it ends, applied or not.
  UiCompletion& clearing(std::shared_ptr<std::atomic<bool>> single_run_flag);

  // The frame: staleness, thread, window; then the result; then the clean-up.
  void run();

 private:
  void finish();

  CompletionContext context_;
  Apply apply_;
  std::shared_ptr<std::atomic<uint64_t>> generation_;
  uint64_t carried_generation_ = 0;
  std::shared_ptr<std::atomic<bool>> single_run_flag_;
  bool finished_ = false;
};

// Hands the completion to the event loop; without one it is dropped (its clean-up runs) and false returns.
bool post_completion(UiCompletion completion);

// Starts a detached worker thread named `name` (empty: unnamed). A failed start comes back as its text.
[[nodiscard]] std::expected<void, std::string> start_worker(std::string_view name, std::move_only_function<void()> body);

}  // namespace rararodar
