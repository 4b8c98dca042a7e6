#include "app/startup/history_opened_ahead.h"

#include <future>
#include <memory>
#include <system_error>

#include "common/thread_name.h"
#include "common/thread_priority.h"

namespace rararodar {

HistoryOpener open_history_ahead(const std::filesystem::path& data_folder, uint64_t max_items) {
  std::shared_ptr<std::future<HistoryOpening>> opening;
  try {
    opening = std::make_shared<std::future<HistoryOpening>>(
        std::async(std::launch::async, [path = data_folder / "history.json", max_items] {
          set_current_thread_name("rararodar-history-open");
          // Before the reading's helper threads and the store's thread start: they take this priority.
          (void)lower_current_thread_to_bulk_work();
          return open_shared_history(path, max_items);
        }));
  } catch (const std::system_error&) {
    return nullptr;
  }
  return [opening] { return opening->get(); };
}

}  // namespace rararodar
