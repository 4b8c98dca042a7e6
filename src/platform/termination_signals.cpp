/*
 * Turns termination signals into bytes in a non-blocking pipe. install opens the pipe, claims the
 * process-wide write end and then sets the handlers; take drains the pipe on an ordinary thread,
 * and the destructor undoes it all.
 */
#include "platform/termination_signals.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iterator>

namespace rararodar {
namespace {

// SIGHUP: the terminal or the session that started the program went away.
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = static_cast<int>(std::size(kSignals));

std::atomic<int> g_write_end{-1};
struct sigaction g_previous[kSignalCount];

// A hang-up that is ignored already (started with nohup) stays ignored: the program is to outlive its terminal.
bool stays_as_it_is(int signal) {
  struct sigaction current {};
  return signal == SIGHUP && ::sigaction(SIGHUP, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

extern "C" void on_termination_signal(int) {
  // write may change errno, which the interrupted code could be about to read.
  const int saved = errno;
  const int fd = g_write_end.load();
  if (fd >= 0) {
    const char byte = 1;
    (void)!::write(fd, &byte, 1);  // a full pipe already holds the news
  }
  errno = saved;
}

}  // namespace

std::expected<std::unique_ptr<TerminationSignals>, int> TerminationSignals::install() {
  std::unique_ptr<TerminationSignals> signals(new TerminationSignals());
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return std::unexpected(errno);
  signals->read_end_ = ends[0];
  signals->write_end_ = ends[1];
  int expected = -1;
  // Claimed before any handler is set, so a handler finds the pipe ready. On EBUSY the new object
  // closes only its own pipe, since installed_ is still false.
  if (!g_write_end.compare_exchange_strong(expected, signals->write_end_)) return std::unexpected(EBUSY);
  struct sigaction action {};
  action.sa_handler = on_termination_signal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int i = 0; i < kSignalCount; ++i) {
    if (stays_as_it_is(kSignals[i])) {
      (void)::sigaction(kSignals[i], nullptr, &g_previous[i]);
      continue;
    }
    if (::sigaction(kSignals[i], &action, &g_previous[i]) != 0) {
      const int error = errno;
      // Restores the handlers already replaced, so a failure leaves none behind.
      for (int done = 0; done < i; ++done) (void)::sigaction(kSignals[done], &g_previous[done], nullptr);
      g_write_end.store(-1);
      return std::unexpected(error);
    }
  }
  signals->installed_ = true;
  return signals;
}

TerminationSignals::~TerminationSignals() {
  // Handlers go back first and the pipe closes last, so a later signal does not write to a closed
  // descriptor.
  if (installed_) {
    for (int i = 0; i < kSignalCount; ++i) (void)::sigaction(kSignals[i], &g_previous[i], nullptr);
    g_write_end.store(-1);
  }
  if (read_end_ >= 0) ::close(read_end_);
  if (write_end_ >= 0) ::close(write_end_);
}

// Several signals between two calls count as one. The read that finds the pipe empty fails and
// ends the loop.
bool TerminationSignals::take() {
  bool came = false;
  char buffer[64];
  for (;;) {
    const ssize_t got = ::read(read_end_, buffer, sizeof buffer);
    if (got > 0) {
      came = true;
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    return came;
  }
}

}  // namespace rararodar
