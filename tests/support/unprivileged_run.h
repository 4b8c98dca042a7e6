#pragma once

#include <grp.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>

namespace rararodar::test {

inline constexpr uid_t kUnprivilegedId = 65534;

// Runs `work` in a forked child that dropped to uid/gid 65534 (when the test runs as root; a sandbox run as
// root proves nothing) and gives back the text it returned; none when the child failed. Sandbox tests must
// not start threads before calling this.
inline std::optional<std::string> run_unprivileged(const std::function<std::string()>& work) {
  int channel[2];
  if (::pipe(channel) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) return std::nullopt;
  if (child == 0) {
    ::close(channel[0]);
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0 ||
         ::setresuid(kUnprivilegedId, kUnprivilegedId, kUnprivilegedId) != 0)) {
      ::_exit(3);
    }
    if (::geteuid() == 0) ::_exit(3);
    // A process that changed its uid is not dumpable, so its own user could not read its /proc identity.
    ::prctl(PR_SET_DUMPABLE, 1);
    const std::string text = work();
    size_t done = 0;
    while (done < text.size()) {
      const ssize_t wrote = ::write(channel[1], text.data() + done, text.size() - done);
      if (wrote <= 0) ::_exit(4);
      done += static_cast<size_t>(wrote);
    }
    ::_exit(0);
  }
  ::close(channel[1]);
  std::string text;
  char buffer[4096];
  ssize_t got = 0;
  while ((got = ::read(channel[0], buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(got));
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return text;
}

// Whether an unprivileged user can make the sandbox's namespaces here.
inline bool sandbox_available() {
  const auto result = run_unprivileged([] {
    const char* argv[] = {"/usr/bin/bwrap", "--unshare-user", "--unshare-pid", "--unshare-net", "--ro-bind", "/", "/",
                          "/bin/true",      nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char**>(argv), nullptr) != 0) {
      return std::string("no");
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::string(WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "yes" : "no");
  });
  return result == "yes";
}

}  // namespace rararodar::test
