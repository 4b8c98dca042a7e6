#include "common/thread_priority.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>

namespace rararodar {

bool lower_current_thread_to_bulk_work() {
  // On Linux a thread's nice value is its own: PRIO_PROCESS with the thread's id reads and sets only this thread.
  const auto self = static_cast<id_t>(::gettid());
  errno = 0;
  const int now = ::getpriority(PRIO_PROCESS, self);
  if (errno != 0) return false;
  // A program started at a lower priority keeps it: bulk work never comes before the rest.
  if (now >= BULK_WORK_NICE) return true;
  return ::setpriority(PRIO_PROCESS, self, BULK_WORK_NICE) == 0;
}

}  // namespace rararodar
