#include "common/named_mutex.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace rararodar {

namespace {

constexpr int kExitStatusOfAFatalFault = 101;

// The main thread is the one whose thread id is the process id; it runs the event loop and the entry.
bool on_main_thread() { return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid(); }

}  // namespace

void fail_lock_poisoned(const char* lock_name) {
  std::fprintf(stderr, "%s lock poisoned\n", lock_name);
  std::fflush(stderr);
  // Nothing may run on a half-changed value: on the main thread the process ends at once with the status of
  // a fatal fault (stores write through atomic replaces, so no file is left half-written); on any other thread
  // there is nobody to hand the fault to, so it aborts.
  if (on_main_thread()) std::_Exit(kExitStatusOfAFatalFault);
  std::abort();
}

}  // namespace rararodar
