/*
 * Runs a program under bubblewrap and holds it back until its restrictions can be seen in /proc.
 * The launch builds arguments and environment, forks a child that puts the pipes at fixed
 * descriptor numbers and executes bubblewrap, and reads the inner process id from the info pipe.
 * It then polls that process's facts and writes to the block pipe once they hold. The resulting
 * object owns the outer process, a pidfd for each of the two processes and the output pipes;
 * reading, exit polling and termination work on that state, and its destructor cleans up after a
 * launch that fails halfway.
 */
#include "platform/sandboxed_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace rararodar {
namespace {

using Clock = std::chrono::steady_clock;

// Serves as mount point, as HOME and as the default starting folder, so these agree.
constexpr std::string_view kSandboxHome = "/home/sandbox";
constexpr std::string_view kProgramInside = "/tmp/.rararodar-program";  // in the private /tmp
// The ceiling for one read_output call, however large the allowance.
constexpr size_t kMaxOutputRead = 65536;
// Descriptor numbers the child hands bubblewrap.
constexpr int kInfoFd = 3;
constexpr int kBlockFd = 4;
constexpr int kContentFd = 5;
// The child fills the numbers 0 to 5 and closes everything from this one up.
constexpr int kHandedFds = 6;

// A pidfd keeps naming the same process even after its number is given to another, and it polls as
// readable once that process has ended.
int pidfd_open(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }
int pidfd_kill(int pidfd) { return static_cast<int>(::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0)); }

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

// A passed deadline gives 0, which makes poll return at once; a negative number would make it wait
// without end. The upper bound keeps the value within an int.
int remaining_ms(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 60'000));
}

// A system folder on the host becomes a read-only bind, or the same link when it is a link (merged /usr).
void add_system_folder(std::vector<std::string>& args, const std::string& folder) {
  std::error_code error;
  // symlink_status looks at the link itself. Where /bin is a link to usr/bin, the sandbox gets the
  // same link, which then leads into its own bound /usr.
  const auto status = std::filesystem::symlink_status(folder, error);
  if (error || !std::filesystem::exists(status)) return;
  if (std::filesystem::is_symlink(status)) {
    const auto target = std::filesystem::read_symlink(folder, error);
    if (!error) args.insert(args.end(), {"--symlink", target.string(), folder});
    return;
  }
  args.insert(args.end(), {"--ro-bind", folder, folder});
}

}  // namespace

bool SandboxRunUser::is_this_user() const { return uid == ::geteuid(); }

SandboxRunUser sandbox_run_user() {
  constexpr uid_t kNobody = 65534;
  // Started by root, the sandbox runs under another uid and gid, because the launch later refuses
  // an inner process that shows uid 0.
  if (::geteuid() == 0) return {kNobody, kNobody};
  return {::geteuid(), ::getegid()};
}

namespace {

// The order of the options matters, since bubblewrap applies file system operations as they come:
// /tmp must be mounted before the program is placed inside it, and a working directory below a
// mounted folder must follow that mount.
std::vector<std::string> bubblewrap_arguments(const SandboxLaunchRequest& request, bool as_nobody) {
  std::vector<std::string> args{
      request.bubblewrap.string(), "--unshare-user", "--unshare-pid", "--unshare-ipc", "--unshare-uts",
      "--unshare-cgroup-try"};
  if (!request.network_allowed) args.emplace_back("--unshare-net");
  args.insert(args.end(), {"--die-with-parent", "--new-session", "--as-pid-1"});
  if (request.users_file_system) {
    // The new /proc belongs to the new pid namespace and has to cover the host's. /dev is bound a
    // second time because a plain --bind gives no access to device nodes.
    args.insert(args.end(), {"--bind", "/", "/", "--proc", "/proc", "--dev-bind", "/dev", "/dev"});
  } else {
    for (const char* folder : {"/usr", "/bin", "/sbin", "/lib", "/lib32", "/lib64", "/etc"}) {
      add_system_folder(args, folder);
    }
    args.insert(args.end(), {"--proc", "/proc", "--dev", "/dev", "--tmpfs", "/tmp"});
    // Run as nobody, bubblewrap cannot reach root's private folders: root's sandbox gets a fresh home.
    if (as_nobody) {
      args.insert(args.end(), {"--tmpfs", std::string(kSandboxHome)});
    } else {
      args.insert(args.end(), {"--bind", request.home_folder.string(), std::string(kSandboxHome)});
    }
  }
  if (!request.working_directory.empty()) {
    const std::string folder = request.working_directory.string();
    // With the user's file system the folder is already there through the bind of /; otherwise it
    // is added at the same path, read-only.
    if (!request.users_file_system) args.insert(args.end(), {"--ro-bind", folder, folder});
    args.insert(args.end(), {"--chdir", folder});
  } else {
    args.insert(args.end(), {"--chdir", request.users_file_system ? std::string("/") : std::string(kSandboxHome)});
  }
  const std::string program = request.users_file_system ? request.program_path.string() : std::string(kProgramInside);
  // bubblewrap takes the program's bytes from a descriptor, not from the path, and binds them at
  // `program`. With the user's file system this covers the file of that path inside the sandbox,
  // so what runs is the content handed over. --perms applies to the operation right after it and
  // must stay in front of it.
  args.insert(args.end(), {"--perms", "0555", "--ro-bind-data", std::to_string(kContentFd), program,
                           "--info-fd", std::to_string(kInfoFd), "--block-fd", std::to_string(kBlockFd), "--"});
  // The limits are set inside the new user namespace, where the process count starts from the program.
  args.push_back(request.prlimit.string());
  args.push_back("--nproc=" + std::to_string(request.limits.process_limit));
  if (request.limits.memory_bytes != 0) args.push_back("--as=" + std::to_string(request.limits.memory_bytes));
  // --cpu takes whole seconds, so a part of a second rounds up: 1500 ms gives 1 + 1 = 2, and 2000
  // ms gives 2. Zero leaves the limit out, as it does for memory.
  if (request.limits.cpu_time_ms != 0) {
    args.push_back("--cpu=" +
                   std::to_string(request.limits.cpu_time_ms / 1000 + (request.limits.cpu_time_ms % 1000 != 0)));
  }
  args.insert(args.end(), {"--", program});
  args.insert(args.end(), request.arguments.begin(), request.arguments.end());
  return args;
}

// The pointers refer into `texts`, which must neither change nor go away while the array is in
// use. The closing null is what exec takes as the end of the list.
std::vector<char*> c_array(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// "child-pid" from bubblewrap's information record.
std::optional<pid_t> child_pid_of(std::string_view info) {
  // Reads the first digits after the key: {"child-pid": 4321} gives 4321. A number too large for
  // pid_t, or one not above 1, gives nothing.
  constexpr std::string_view key = "\"child-pid\"";
  const size_t at = info.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  size_t pos = info.find_first_of("0123456789", at + key.size());
  if (pos == std::string_view::npos) return std::nullopt;
  pid_t pid = 0;
  const auto [end, error] = std::from_chars(info.data() + pos, info.data() + info.size(), pid);
  if (error != std::errc() || pid <= 1) return std::nullopt;
  return pid;
}

std::optional<std::string> read_info(int fd, Clock::time_point deadline) {
  std::string info;
  std::array<char, 1024> buffer{};
  for (;;) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    // bubblewrap closed the pipe. What came so far is returned, and the caller finds no pid in it
    // if bubblewrap gave up early.
    if (got == 0) return info;
    info.append(buffer.data(), static_cast<size_t>(got));
    if (info.size() > 65536) return std::nullopt;
    // Waiting for the brace as well guards against a number split over two reads: "43" followed by
    // "21}" would otherwise pass as process 43.
    if (child_pid_of(info) && info.find('}') != std::string::npos) return info;
  }
}

std::optional<std::string> read_small_file(const std::string& path) {
  std::ifstream file(path);
  if (!file) return std::nullopt;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// The value of a "Name:\tvalue" line of a /proc status file.
std::optional<std::string> status_field(std::string_view status, std::string_view name) {
  size_t line = 0;
  while (line < status.size()) {
    size_t end = status.find('\n', line);
    if (end == std::string_view::npos) end = status.size();
    const std::string_view text = status.substr(line, end - line);
    // The colon must follow the name directly, so asking for "Cap" does not match "CapEff:".
    if (text.size() > name.size() && text.starts_with(name) && text[name.size()] == ':') {
      const std::string_view value = text.substr(name.size() + 1);
      const size_t first = value.find_first_not_of(" \t");
      return std::string(first == std::string_view::npos ? std::string_view() : value.substr(first));
    }
    line = end + 1;
  }
  return std::nullopt;
}

// The capability sets are hexadecimal masks. A missing or empty field does not count as zero, so a
// status that lacks it cannot confirm the restriction.
bool all_zero_hex(const std::optional<std::string>& value) {
  return value && !value->empty() && value->find_first_not_of('0') == std::string::npos;
}

// True only when the set of names is exactly "lo"; an empty list, a further interface or a line
// without a colon gives false.
bool only_loopback_interface(const std::string& net_dev) {
  std::istringstream lines(net_dev);
  std::string line;
  std::set<std::string> names;
  int index = 0;
  while (std::getline(lines, line)) {
    if (index++ < 2) continue;  // two header lines
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return false;
    std::string name = line.substr(0, colon);
    name.erase(0, name.find_first_not_of(' '));
    names.insert(name);
  }
  return names == std::set<std::string>{"lo"};
}

}  // namespace

std::optional<SandboxFacts> read_process_sandbox_facts(pid_t pid) {
  const std::string base = "/proc/" + std::to_string(pid);
  const auto status = read_small_file(base + "/status");
  if (!status) return std::nullopt;
  SandboxFacts facts;
  if (const auto uid = status_field(*status, "Uid")) {
    std::istringstream values(*uid);
    long long value = 0;
    int count = 0;
    bool root = false;
    // The line lists the real, effective, saved and file system uid. All four must be present and
    // none may be 0, so "1000 0 1000 1000" does not pass.
    while (values >> value) {
      ++count;
      root = root || value == 0;
    }
    facts.not_root = count == 4 && !root;
  }
  facts.no_capabilities = all_zero_hex(status_field(*status, "CapEff")) &&
                          all_zero_hex(status_field(*status, "CapPrm")) &&
                          all_zero_hex(status_field(*status, "CapAmb"));
  facts.no_new_privileges = status_field(*status, "NoNewPrivs") == "1";
  std::error_code error;
  const auto own = std::filesystem::read_symlink("/proc/self/ns/net", error);
  const auto its = std::filesystem::read_symlink(base + "/ns/net", error);
  const auto devices = read_small_file(base + "/net/dev");
  // The second read_symlink overwrites `error`, so a failure of the first shows only as an empty
  // `own`; both are tested. A namespace equal to this process's own is the host side's and not an
  // isolated one.
  facts.network_isolated = !error && !own.empty() && own != its && devices && only_loopback_interface(*devices);
  return facts;
}

std::expected<SandboxedProcess, SandboxError> launch_sandboxed_process(const SandboxLaunchRequest& request,
                                                                       Clock::time_point deadline) {
  // Tested before anything is set up, so a tool that cannot be executed is told apart from a
  // launch that failed.
  if (::access(request.bubblewrap.c_str(), X_OK) != 0 || ::access(request.prlimit.c_str(), X_OK) != 0) {
    return std::unexpected(SandboxError::Unavailable);
  }
  if (request.program_content < 0 || (request.home_folder.empty() && !request.users_file_system) ||
      request.limits.process_limit == 0) {
    return std::unexpected(SandboxError::BoundaryInvalid);
  }
  // A NUL would cut the argument short once it is passed as a C string.
  for (const auto& text : request.arguments) {
    if (has_nul(text)) return std::unexpected(SandboxError::BoundaryInvalid);
  }
  if (request.users_file_system &&
      (!request.program_path.is_absolute() || has_nul(request.program_path.native()))) {
    return std::unexpected(SandboxError::BoundaryInvalid);
  }
  std::vector<std::string> environment;
  // Unusable entries are left out without failing the launch. The caller's HOME is dropped where
  // the sandbox has its own, so that the one added below is the only one.
  for (const auto& entry : request.environment) {
    if (has_nul(entry) || entry.find('=') == std::string::npos) continue;
    if (!request.users_file_system && entry.starts_with("HOME=")) continue;
    environment.push_back(entry);
  }
  if (!request.users_file_system) environment.push_back("HOME=" + std::string(kSandboxHome));
  if (has_nul(request.working_directory.native()) || has_nul(request.home_folder.native())) {
    return std::unexpected(SandboxError::BoundaryInvalid);
  }

  const SandboxRunUser user = sandbox_run_user();
  const bool as_nobody = !user.is_this_user();
  std::vector<std::string> args = bubblewrap_arguments(request, as_nobody);
  // Both arrays are built before the fork, because allocating memory in the child is not
  // async-signal-safe.
  std::vector<char*> argv = c_array(args);
  std::vector<char*> envp = c_array(environment);

  // Each pair goes into owning descriptors right after it is made, so a later failure closes the
  // earlier ones. O_CLOEXEC keeps them out of other programs this process may start.
  std::array<int, 2> out{-1, -1}, err{-1, -1}, info{-1, -1}, block{-1, -1};
  if (::pipe2(out.data(), O_CLOEXEC) != 0) return std::unexpected(SandboxError::LaunchFailed);
  FileDescriptor out_read(out[0]), out_write(out[1]);
  if (::pipe2(err.data(), O_CLOEXEC) != 0) return std::unexpected(SandboxError::LaunchFailed);
  FileDescriptor err_read(err[0]), err_write(err[1]);
  if (::pipe2(info.data(), O_CLOEXEC) != 0) return std::unexpected(SandboxError::LaunchFailed);
  FileDescriptor info_read(info[0]), info_write(info[1]);
  if (::pipe2(block.data(), O_CLOEXEC) != 0) return std::unexpected(SandboxError::LaunchFailed);
  FileDescriptor block_read(block[0]), block_write(block[1]);
  FileDescriptor null_input(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!null_input.valid()) return std::unexpected(SandboxError::LaunchFailed);

  const pid_t parent = ::getpid();
  const pid_t child = ::fork();
  if (child < 0) return std::unexpected(SandboxError::LaunchFailed);
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The parent may have ended before the death signal was set, and then it would not arrive; a
    // changed parent id reveals that.
    if (::getppid() != parent) ::_exit(127);
    ::signal(SIGPIPE, SIG_DFL);
    // A signal mask survives exec, so one inherited from the calling thread would stay in force in
    // bubblewrap.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    const std::array<int, kHandedFds> sources{null_input.get(), out_write.get(),  err_write.get(),
                                              info_write.get(), block_read.get(), request.program_content};
    // The sources are first copied to numbers from 10 up. One of them may already sit between 0
    // and 5, and a direct dup2 could overwrite it before its turn. dup2 also leaves the targets
    // without close-on-exec, so they survive exec.
    std::array<int, kHandedFds> moved{};
    for (size_t i = 0; i < sources.size(); ++i) {
      moved[i] = ::fcntl(sources[i], F_DUPFD, 10);
      if (moved[i] < 0) ::_exit(127);
    }
    for (int target = 0; target < kHandedFds; ++target) {
      if (::dup2(moved[static_cast<size_t>(target)], target) < 0) ::_exit(127);
    }
    ::close_range(kHandedFds, ~0U, 0);
    // The groups change before the uid, since giving up root also gives up the right to change
    // them.
    if (as_nobody) {
      // Raw calls: they change this one thread, the only one the child has.
      if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
          ::syscall(SYS_setresgid, user.gid, user.gid, user.gid) != 0 ||
          ::syscall(SYS_setresuid, user.uid, user.uid, user.uid) != 0) {
        ::_exit(127);
      }
      // A change of identity clears the death signal.
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      // Asked again because the parent could have ended while the signal was cleared.
      if (::getppid() != parent) ::_exit(127);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }

  // Declared after block_write and therefore destroyed before it: on an early return the processes
  // are killed first, and only then does the pipe close, which the waiting side would read as end
  // of file.
  SandboxedProcess process;
  process.outer_pid_ = child;
  // The child has not been waited for yet, so its id cannot have passed to another process.
  process.outer_pidfd_ = FileDescriptor(pidfd_open(child));
  // While this process held its own copies of the write ends, the output pipes and the info pipe
  // would not come to end of file, and an early exit of bubblewrap would go unnoticed until the
  // deadline.
  out_write.reset();
  err_write.reset();
  info_write.reset();
  block_read.reset();
  process.stdout_ = std::move(out_read);
  process.stderr_ = std::move(err_read);
  ::fcntl(process.stdout_.get(), F_SETFL, O_NONBLOCK);
  ::fcntl(process.stderr_.get(), F_SETFL, O_NONBLOCK);
  if (!process.outer_pidfd_.valid()) return std::unexpected(SandboxError::LaunchFailed);

  // bubblewrap reports the child once the namespaces exist; the child then waits on the block pipe.
  const auto record = read_info(info_read.get(), deadline);
  // An info pipe that timed out, failed or closed without a pid ends here the same way.
  const auto inner = record ? child_pid_of(*record) : std::nullopt;
  if (!inner) return std::unexpected(SandboxError::Unavailable);  // the destructor kills and reaps
  process.inner_pid_ = *inner;
  process.inner_pidfd_ = FileDescriptor(pidfd_open(*inner));
  if (!process.inner_pidfd_.valid()) return std::unexpected(SandboxError::LaunchFailed);

  // bubblewrap reports the child while it is still setting up; once every restriction shows it cannot be
  // undone (no permitted capabilities, NoNewPrivs, not root), so the first reading that holds them counts.
  const auto confirmed = [&](const std::optional<SandboxFacts>& facts) {
    return facts && facts->not_root && facts->no_capabilities && facts->no_new_privileges &&
           (request.network_allowed || facts->network_isolated);
  };
  std::optional<SandboxFacts> facts = read_process_sandbox_facts(*inner);
  // Stops early when the status can no longer be read, as after the process has ended.
  while (!confirmed(facts) && facts && Clock::now() < deadline) {
    ::usleep(1000);
    facts = read_process_sandbox_facts(*inner);
  }
  if (!confirmed(facts)) return std::unexpected(SandboxError::FactsNotConfirmed);
  process.facts_ = *facts;
  const char go = 1;
  // This byte releases the program, so it must stay behind the check of the facts.
  if (::write(block_write.get(), &go, 1) != 1) return std::unexpected(SandboxError::LaunchFailed);
  return process;
}

SandboxedProcess& SandboxedProcess::operator=(SandboxedProcess&& other) noexcept {
  if (this == &other) return *this;
  // The process held so far is ended first; once its ids are overwritten nothing could kill or
  // reap it. This can block for up to 3 seconds.
  if (outer_pid_ > 0 && !reaped_) (void)terminate(std::chrono::seconds(3));
  // The source is left with -1, which makes its destructor leave the moved process alone.
  outer_pid_ = std::exchange(other.outer_pid_, -1);
  inner_pid_ = std::exchange(other.inner_pid_, -1);
  outer_pidfd_ = std::move(other.outer_pidfd_);
  inner_pidfd_ = std::move(other.inner_pidfd_);
  stdout_ = std::move(other.stdout_);
  stderr_ = std::move(other.stderr_);
  facts_ = other.facts_;
  exit_ = std::exchange(other.exit_, std::nullopt);
  reaped_ = std::exchange(other.reaped_, false);
  return *this;
}

SandboxedProcess::~SandboxedProcess() {
  // Only a child not yet reaped needs this; the wait is bounded, so destruction takes about 3
  // seconds at the longest.
  if (outer_pid_ > 0 && !reaped_) (void)terminate(std::chrono::seconds(3));
}

bool SandboxedProcess::stream_open(OutputStream stream) const {
  return (stream == OutputStream::Stdout ? stdout_ : stderr_).valid();
}

std::expected<std::vector<std::byte>, int> SandboxedProcess::read_output(OutputStream stream, uint64_t allowance) {
  FileDescriptor& fd = stream == OutputStream::Stdout ? stdout_ : stderr_;
  if (!fd.valid()) return std::vector<std::byte>{};
  // An allowance of 0 still asks for one byte, so that end of file is noticed; 100000 is cut to
  // 65536.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(allowance, 1), kMaxOutputRead));
  std::vector<std::byte> bytes(want);
  for (;;) {
    const ssize_t got = ::read(fd.get(), bytes.data(), want);
    if (got < 0 && errno == EINTR) continue;
    // Nothing to read right now gives the same empty result as end of file. stream_open tells them
    // apart, as only end of file closes the descriptor.
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return std::vector<std::byte>{};
    if (got < 0) return std::unexpected(errno);
    if (got == 0) {
      fd.reset();
      return std::vector<std::byte>{};
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
  }
}

std::optional<SandboxedProcess::Exit> SandboxedProcess::poll_exit(std::chrono::milliseconds slice) {
  if (exit_) return exit_;
  // The output pipes are watched too, so the call returns early when there is something to read.
  // The result of poll is not used: waitpid alone decides whether the process has ended.
  std::array<pollfd, 3> entries{pollfd{outer_pidfd_.get(), POLLIN, 0}, pollfd{stdout_.get(), POLLIN, 0},
                                pollfd{stderr_.get(), POLLIN, 0}};
  (void)::poll(entries.data(), entries.size(), static_cast<int>(slice.count()));
  int status = 0;
  const pid_t done = ::waitpid(outer_pid_, &status, WNOHANG);
  if (done != outer_pid_) return std::nullopt;
  // From here the pid may be given to another process, so terminate checks this flag before it
  // signals or waits by number.
  reaped_ = true;
  // A process ended by a signal has an Exit without a code, which differs from no Exit at all.
  exit_ = Exit{WIFEXITED(status) ? std::optional<int32_t>(WEXITSTATUS(status)) : std::nullopt};
  return exit_;
}

SandboxedProcess::Cleanup SandboxedProcess::terminate(std::chrono::milliseconds limit) {
  Cleanup result;
  if (outer_pid_ <= 0) return {true, true};
  bool killed = true;
  // The child made itself leader of a process group, so the negative id reaches that whole group.
  // ESRCH means it is already gone and is no failure.
  if (!reaped_ && ::kill(-outer_pid_, SIGKILL) != 0 && errno != ESRCH) killed = false;
  // --new-session takes the inner process out of that group, so it is killed through its pidfd. As
  // it is process 1 of its pid namespace, the kernel ends the others in there with it.
  if (inner_pidfd_.valid() && pidfd_kill(inner_pidfd_.get()) != 0 && errno != ESRCH) killed = false;
  result.termination_succeeded = killed;
  const auto deadline = Clock::now() + limit;
  // When the launch failed before an inner process was known, there is none to wait for.
  bool inner_gone = !inner_pidfd_.valid() && inner_pid_ <= 0;
  for (;;) {
    if (!reaped_) {
      int status = 0;
      if (::waitpid(outer_pid_, &status, WNOHANG) == outer_pid_) {
        reaped_ = true;
        // An exit already recorded by poll_exit is kept.
        if (!exit_) exit_ = Exit{WIFEXITED(status) ? std::optional<int32_t>(WEXITSTATUS(status)) : std::nullopt};
      }
    }
    if (!inner_gone && inner_pidfd_.valid()) {
      // The inner process is not a child of this one, so waitpid cannot collect it; its pidfd
      // becoming readable shows the end.
      pollfd entry{inner_pidfd_.get(), POLLIN, 0};
      inner_gone = ::poll(&entry, 1, 0) == 1;
    }
    if (reaped_ && inner_gone) break;
    if (Clock::now() >= deadline) break;
    ::usleep(2000);
  }
  // Stays false when the limit passes first, even if both kills were accepted.
  result.no_process_left = reaped_ && inner_gone;
  return result;
}

}  // namespace rararodar
