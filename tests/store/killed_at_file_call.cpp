/*
 * Runs a change of files in a forked child and kills it just before a chosen file call. The C
 * library's file functions are defined here under their own names, so calls from the test program
 * land here, are counted and then go to the kernel by raw system call. The countdown is set only
 * in the child; the parent collects the child's answer through a pipe and reads its exit status.
 */
#include "killed_at_file_call.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>

namespace {

// Set only in a child of run_killed_at_file_call.
size_t calls_left = 0;

// Zero means counting is off, as in the parent. With 3, two calls go through and the third brings
// the count to 0 and dies before its system call.
void count_call() {
  if (calls_left == 0) return;
  if (--calls_left == 0) ::kill(::getpid(), SIGKILL);
}

// syscall() already returns -1 and sets errno on failure, so narrowing is all that is left to do.
int system_call_result(long result) { return static_cast<int>(result); }

}  // namespace

// The store's own calls, counted in a child and passed on to the kernel.
extern "C" {
int rename(const char* from, const char* to) noexcept {
  count_call();
  return system_call_result(::syscall(SYS_renameat2, AT_FDCWD, from, AT_FDCWD, to, 0));
}
int renameat2(int from_folder, const char* from, int to_folder, const char* to, unsigned int flags) noexcept {
  count_call();
  return system_call_result(::syscall(SYS_renameat2, from_folder, from, to_folder, to, flags));
}
int link(const char* from, const char* to) noexcept {
  count_call();
  return system_call_result(::syscall(SYS_linkat, AT_FDCWD, from, AT_FDCWD, to, 0));
}
int unlink(const char* name) noexcept {
  count_call();
  return system_call_result(::syscall(SYS_unlinkat, AT_FDCWD, name, 0));
}
int remove(const char* name) noexcept {
  count_call();
  const long removed = ::syscall(SYS_unlinkat, AT_FDCWD, name, 0);
  // Linux answers EISDIR when unlinkat meets a folder, which is then removed as one. Both attempts
  // count as a single call.
  if (removed == 0 || errno != EISDIR) return system_call_result(removed);
  return system_call_result(::syscall(SYS_unlinkat, AT_FDCWD, name, AT_REMOVEDIR));
}
int fsync(int descriptor) {
  count_call();
  return system_call_result(::syscall(SYS_fsync, descriptor));
}
int fdatasync(int descriptor) {
  count_call();
  return system_call_result(::syscall(SYS_fdatasync, descriptor));
}
int ftruncate(int descriptor, off_t length) noexcept {
  count_call();
  return system_call_result(::syscall(SYS_ftruncate, descriptor, length));
}
}

namespace rararodar::test {

KilledChange run_killed_at_file_call(size_t kill_at, const std::function<std::string()>& change) {
  int told[2];
  if (::pipe(told) != 0) return {};
  // Output still buffered would be copied into the child and could be printed twice.
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(told[0]);
    ::close(told[1]);
    return {};
  }
  if (child == 0) {
    ::close(told[0]);
    calls_left = kill_at;
    const std::string answer = change();
    calls_left = 0;
    size_t sent = 0;
    // A pipe may take only part of a long answer at a time.
    while (sent < answer.size()) {
      const ssize_t written = ::write(told[1], answer.data() + sent, answer.size() - sent);
      if (written <= 0) ::_exit(1);
      sent += static_cast<size_t>(written);
    }
    ::_exit(0);
  }
  ::close(told[1]);
  std::string answer;
  char buffer[4096];
  // Reads to the end before waiting for the child, which would otherwise block forever on a full
  // pipe.
  for (ssize_t got; (got = ::read(told[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    answer.append(buffer, static_cast<size_t>(got));
  }
  ::close(told[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  KilledChange result;
  result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  // An answer is kept only after a clean exit, so a `kill_at` beyond the last call gives `told`
  // without `killed`.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) result.told = std::move(answer);
  return result;
}

}  // namespace rararodar::test
