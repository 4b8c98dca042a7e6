#pragma once

// A task run on another thread through that thread's task queue, its result waited for.

#include <future>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace rararodar {

// Queues `task` with `post` (which gives false when the thread takes no more tasks) and returns its result;
// nothing when it was refused. Never call it from the thread that runs the tasks.
template <typename Post, typename Task>
auto call_through_post(Post&& post, Task&& task) -> std::optional<std::invoke_result_t<Task>> {
  using Result = std::invoke_result_t<Task>;
  auto promise = std::make_shared<std::promise<Result>>();
  std::future<Result> future = promise->get_future();
  const bool posted = post([promise, task = std::forward<Task>(task)]() mutable { promise->set_value(task()); });
  if (!posted) return std::nullopt;
  return future.get();
}

}  // namespace rararodar
