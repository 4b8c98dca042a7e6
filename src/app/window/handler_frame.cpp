/*
 * Brings a worker's result back to the UI thread and makes sure its clean-up happens.
 * post_completion moves a UiCompletion into a closure for the event loop, where run() decides
 * whether the result still applies. run() and the destructor both end in finish(), and finished_
 * keeps it from happening twice, also after a move.
 */
#include "app/window/handler_frame.h"

#include <system_error>

#include "common/thread_name.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

UiCompletion::UiCompletion(CompletionContext context, Apply apply)
    : context_(std::move(context)), apply_(std::move(apply)) {}

UiCompletion::UiCompletion(UiCompletion&& other) noexcept
    : context_(std::move(other.context_)),
      apply_(std::move(other.apply_)),
      generation_(std::move(other.generation_)),
      carried_generation_(other.carried_generation_),
      single_run_flag_(std::move(other.single_run_flag_)),
      finished_(other.finished_) {
  other.finished_ = true;  // what it held has moved here
}

UiCompletion::~UiCompletion() {
  if (!finished_) finish();
}

UiCompletion& UiCompletion::only_if_newest(std::shared_ptr<std::atomic<uint64_t>> current, uint64_t carried) {
  generation_ = std::move(current);
  carried_generation_ = carried;
  return *this;
}

UiCompletion& UiCompletion::clearing(std::shared_ptr<std::atomic<bool>> single_run_flag) {
  single_run_flag_ = std::move(single_run_flag);
  return *this;
}

void UiCompletion::run() {
  if (finished_) return;
  // Without a generation counter a result counts as current. With one, a result carrying 4 is
  // skipped once the counter reads 5, yet finish() still runs.
  const bool current = !generation_ || generation_->load() == carried_generation_;
  if (current && std::this_thread::get_id() == context_.ui_thread && context_.window && apply_) apply_();
  finish();
}

void UiCompletion::finish() {
  finished_ = true;
  // Destroys the closure and what it captured while the token is still held.
  apply_ = nullptr;
  context_.window.clear();
  if (single_run_flag_) single_run_flag_->store(false);
  single_run_flag_.reset();
  if (context_.token) context_.token->release();
  context_.token.reset();
}

bool post_completion(UiCompletion completion) {
  return post_to_ui_thread([completion = std::move(completion)]() mutable { completion.run(); });
}

std::expected<void, std::string> start_worker(std::string_view name, std::move_only_function<void()> body) {
  try {
    // The name is copied because the thread may outlive the characters behind the view.
    std::thread worker([name = std::string(name), body = std::move(body)]() mutable {
      if (!name.empty()) set_current_thread_name(name);
      body();
    });
    // Nothing joins this thread, so body must own or share what it uses, and an exception leaving
    // body ends the program.
    worker.detach();
    return {};
  } catch (const std::system_error& error) {
    return std::unexpected(std::string(error.what()));
  }
}

}  // namespace rararodar
