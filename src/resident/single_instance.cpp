#include "resident/single_instance.h"

#include "common/hex.h"
#include "platform/authenticated_channel.h"
#include "platform/private_runtime_folder.h"
#include "resident/resident_pipe.h"
#include "resident/resident_request.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace rararodar {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kForwardWindow = 3s;
constexpr auto kForwardRetry = 40ms;
constexpr auto kConnectWindow = 2s;
constexpr auto kReadyWait = 2000ms;

ResidentClaim failed(uint8_t code, std::string failure) {
  return ResidentClaim{ResidentClaimKind::Failed, nullptr, code, std::move(failure), std::nullopt};
}

std::string error_text(int error) { return std::error_code(error, std::generic_category()).message(); }

bool path_exists(const std::filesystem::path& path) {
  struct stat info{};
  return ::stat(path.c_str(), &info) == 0;
}

// Reads the whole endpoint file through `fd` when its size is 1 to 4096 bytes.
std::optional<std::string> read_endpoint_bytes(int fd) {
  struct stat info{};
  if (::fstat(fd, &info) != 0 || info.st_size < 1 || info.st_size > static_cast<off_t>(kResidentEndpointMaxBytes)) {
    return std::nullopt;
  }
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    done += static_cast<size_t>(n);
  }
  return bytes;
}

// The executable of the same path, also another build that an upgrade put in its place.
bool endpoint_names_this_program(const Endpoint& endpoint, const ProcessIdentity& self) {
  return std::string_view(endpoint.owner_executable_identity).substr(0, 64) == executable_path_identity(self);
}

bool endpoint_names_this_user_and_program(const Endpoint& endpoint, const ProcessIdentity& self) {
  return endpoint.owner_session_id == self.session_id &&
         endpoint.owner_user_identity == user_identity_hash(self.user_sid) &&
         endpoint_names_this_program(endpoint, self);
}

// The program a process runs, as its /proc entry names it; empty when that cannot be read.
std::string program_path_of(uint32_t process_id) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(process_id) + "/exe", error);
  return error ? std::string() : path.string();
}

struct VerifiedOwner {
  Endpoint endpoint;
  ProcessIdentity identity;
};

// The endpoint file's record, when it is a valid one in a regular file of this user's own.
std::optional<Endpoint> read_endpoint_file(const std::filesystem::path& endpoint_path) {
  if (!path_has_no_links(endpoint_path)) return std::nullopt;
  struct stat info{};
  if (::lstat(endpoint_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  FileDescriptor fd(::open(endpoint_path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) return std::nullopt;
  auto held = identity_of_handle(fd.get(), false);  // owned by this user, a regular file
  if (!held) return std::nullopt;
  auto bytes = read_endpoint_bytes(fd.get());
  if (!bytes) return std::nullopt;
  auto endpoint = parse_resident_endpoint(*bytes);
  if (!endpoint || !is_valid_resident_endpoint(*endpoint)) return std::nullopt;
  return endpoint;
}

// The endpoint's owner when it is still the process that wrote it.
std::optional<ProcessIdentity> live_owner(const Endpoint& endpoint) {
  auto owner = read_process_identity(static_cast<pid_t>(endpoint.owner_process_id));
  if (!owner || !endpoint_matches_identity(endpoint, *owner)) return std::nullopt;
  return std::move(*owner);
}

// Whether the process that wrote `endpoint` still runs: the id names a process of the same start time, user and
// executable contents. Its path is not compared: a package upgrade replaces the file of a running copy, whose
// path then reads " (deleted)", and that copy still uses the data folder.
bool endpoint_writer_runs(const Endpoint& endpoint) {
  auto process = read_process_identity(static_cast<pid_t>(endpoint.owner_process_id));
  return process && endpoint.owner_started_utc_ticks == process->creation_time_100ns &&
         endpoint.owner_user_identity == user_identity_hash(process->user_sid) &&
         std::string_view(endpoint.owner_executable_identity).substr(65) == hex_encode_upper(process->image_sha256);
}

// One look at the endpoint file for a later start; nothing means "try again".
std::optional<VerifiedOwner> find_verified_owner(const std::filesystem::path& endpoint_path,
                                                 const ProcessIdentity& self) {
  auto endpoint = read_endpoint_file(endpoint_path);
  if (!endpoint || !endpoint_names_this_user_and_program(*endpoint, self)) return std::nullopt;
  auto owner = live_owner(*endpoint);
  if (!owner) return std::nullopt;
  return VerifiedOwner{std::move(*endpoint), std::move(*owner)};
}

// The refusal of a start beside `endpoint`'s writer, which still runs on this data folder.
ResidentClaim running_copy_refusal(uint8_t code, const Endpoint& endpoint, const ProcessIdentity& self) {
  RunningCopy copy{endpoint.owner_process_id, std::nullopt, {}};
  if (endpoint.owner_session_id != self.session_id && endpoint.owner_session_id != kNoLoginSession) {
    copy.other_session = endpoint.owner_session_id;
  }
  if (!endpoint_names_this_program(endpoint, self)) {
    copy.other_program = program_path_of(endpoint.owner_process_id);
    if (copy.other_program.empty()) copy.other_program = "?";
  }
  ResidentClaim claim = failed(code, running_copy_failure(copy));
  claim.running_copy = copy;
  return claim;
}

// A copy of this user's that runs with the same data folder but cannot be handed a show: in another login session
// (another X session of the same user), or the program started from another path, which cannot be told from a
// foreign program. Its files are not this start's to take over.
std::optional<ResidentClaim> copy_out_of_reach(uint8_t code, const std::filesystem::path& endpoint_path,
                                               const ProcessIdentity& self) {
  auto endpoint = read_endpoint_file(endpoint_path);
  if (!endpoint || endpoint_names_this_user_and_program(*endpoint, self) ||
      endpoint->owner_user_identity != user_identity_hash(self.user_sid) || !endpoint_writer_runs(*endpoint)) {
    return std::nullopt;
  }
  return running_copy_refusal(code, *endpoint, self);
}

ResidentClaim forward_to_owner(const ResidentClaimPlaces& places) {
  const auto deadline = Clock::now() + kForwardWindow;
  auto self = read_current_process_identity();
  if (!self) return failed(0, "this process's own identity cannot be read from /proc");
  const auto endpoint_path = places.resident_folder / kResidentEndpointFileName;
  std::optional<VerifiedOwner> owner;
  while (!(owner = find_verified_owner(endpoint_path, *self))) {
    if (auto other = copy_out_of_reach(1, endpoint_path, *self)) return std::move(*other);
    if (Clock::now() >= deadline) return failed(1, std::string(kUnreachedOwnerFailure));
    std::this_thread::sleep_for(kForwardRetry);
  }
  // The owner raises its own window: X11 has no permission to hand over, so nothing is granted here.
  auto pipe = connect_authenticated_pipe_client(places.runtime_folder, owner->endpoint.pipe_name, owner->identity,
                                                Clock::now() + kConnectWindow);
  if (!pipe) return failed(1, std::string(kUnreachedOwnerFailure));
  const ForwardAnswer answer = forward_show_request(*pipe, owner->endpoint.owner_process_id,
                                                    owner->endpoint.owner_started_utc_ticks, owner->identity);
  if (answer == ForwardAnswer::owner_start_waiting) return failed(1, std::string(kWaitingOwnerFailure));
  if (answer != ForwardAnswer::shown) return failed(1, std::string(kUnreachedOwnerFailure));
  return ResidentClaim{ResidentClaimKind::Forwarded, nullptr, 0, {}, std::nullopt};
}

ResidentClaim unreadable_leftover(uint8_t code, const std::filesystem::path& path) {
  return failed(code, "the endpoint file left by an earlier copy cannot be read or removed: " + path.string());
}

// Nothing when no endpoint file is left, or the one left was stale and is gone; else why this start, which holds
// the lock, cannot own the data folder. A writer that ended, or whose id names another process now, left a stale
// file, whichever session or build it ran in (a crash, a kill, or a logout whose X server ended first). A writer
// still running uses another lock: another session's, or another runtime folder's.
std::optional<ResidentClaim> take_away_stale_endpoint(const std::filesystem::path& path, const ProcessIdentity& self) {
  auto file = open_verified_path(path, false);
  if (!file) return path_exists(path) ? std::optional(unreadable_leftover(0, path)) : std::nullopt;
  if (!verify_still_same(*file)) return unreadable_leftover(0, path);
  auto bytes = read_endpoint_bytes(file->handle.get());
  if (!bytes) return unreadable_leftover(1, path);
  if (!verify_still_same(*file)) return unreadable_leftover(0, path);
  auto endpoint = parse_resident_endpoint(*bytes);
  if (!endpoint || !is_valid_resident_endpoint(*endpoint)) return unreadable_leftover(0, path);
  if (endpoint_writer_runs(*endpoint)) return running_copy_refusal(0, *endpoint, self);
  if (!delete_on_close(std::move(*file))) return unreadable_leftover(0, path);
  return std::nullopt;
}

}  // namespace

// The steps of owning the profile; whatever they made is undone in reverse unless the claim succeeds.
struct ResidentClaimSteps {
  const ResidentClaimPlaces& places;
  ResidentCommandSender commands;
  std::optional<InstanceLock> lock;
  std::optional<ChannelServer> server;
  std::optional<VerifiedFile> folder;
  std::optional<VerifiedFile> endpoint_file;
  bool created_folder = false;

  ~ResidentClaimSteps() {
    server.reset();
    if (endpoint_file) (void)delete_on_close(std::move(*endpoint_file));
    if (folder && created_folder) (void)delete_on_close(std::move(*folder));
    if (lock) (void)lock->release();
  }

  ResidentClaim own() {
    if (::mkdir(places.resident_folder.c_str(), 0700) == 0) {
      created_folder = true;
    } else if (const int error = errno; error != EEXIST) {
      // Typically a read-only data folder, or one this user may not write.
      return failed(0, "the data folder cannot be written: " + places.resident_folder.string() + " cannot be made: " +
                           error_text(error));
    }
    auto opened_folder = open_verified_path(places.resident_folder, true);
    if (!opened_folder) {
      return failed(0, places.resident_folder.string() + " is not a folder of this user's own, or is reached "
                       "through a link: " + error_text(opened_folder.error()));
    }
    folder = std::move(*opened_folder);
    auto self = read_current_process_identity();
    if (!self) return failed(0, "this process's own identity cannot be read from /proc");
    const auto endpoint_path = places.resident_folder / kResidentEndpointFileName;
    // A copy in another session may hold the lock of another runtime folder, but the data folder is this one.
    if (auto refused = take_away_stale_endpoint(endpoint_path, *self)) return std::move(*refused);

    auto token = new_pipe_token();
    if (!token) return failed(1, "no random bytes for the channel's name");
    Endpoint endpoint = new_resident_endpoint(std::string(kResidentPipePrefix) + *token, *self);
    auto created = create_authenticated_pipe_server(places.runtime_folder, endpoint.pipe_name);
    if (!created) {
      return failed(1, "the channel socket cannot be made in " + places.runtime_folder.string() + ": " +
                           std::string(describe(created.error())));
    }
    server = std::move(*created);
    const std::string bytes = write_resident_endpoint(endpoint);
    auto written = write_new_verified_file(endpoint_path, std::as_bytes(std::span(bytes.data(), bytes.size())));
    if (!written) {
      // The claim's failure code is the file's error value.
      return failed(static_cast<uint8_t>(written.error()),
                    "the endpoint file cannot be written: " + endpoint_path.string());
    }
    endpoint_file = std::move(*written);

    auto stop = ResidentPipeStop::make();
    if (!stop) return failed(1, "the channel's server has no descriptor to wait on");
    auto [ready_sender, ready] = make_one_slot_channel<uint8_t>();
    std::thread thread(serve_resident_pipe,
                       ResidentPipeServer{std::move(*server), *self, stop, std::move(ready_sender), commands});
    server.reset();
    auto ready_value = ready.wait_for(kReadyWait);
    if (!ready_value || *ready_value != 255) {
      stop->raise();
      thread.join();
      return failed(1, "the channel's server did not start");
    }

    auto instance = std::make_unique<ResidentInstance>();
    instance->owned_ = true;
    instance->lock_ = std::move(lock);
    instance->endpoint_ = std::move(endpoint);
    instance->endpoint_path_ = endpoint_path;
    instance->stop_ = std::move(stop);
    instance->folder_ = std::move(folder);
    instance->endpoint_file_ = std::move(endpoint_file);
    instance->server_thread_ = std::move(thread);
    lock.reset();
    folder.reset();
    endpoint_file.reset();
    return ResidentClaim{ResidentClaimKind::Owned, std::move(instance), 0, {}, std::nullopt};
  }
};

std::string running_copy_failure(const RunningCopy& copy) {
  const std::string process = std::to_string(copy.process_id);
  if (!copy.other_program.empty() && !copy.other_session) {
    return "the program started from another path (" + copy.other_program + ", process " + process +
           ") is running with the same data folder, and this start cannot verify it as the same program; only one "
           "copy may run: end that copy first (its tray menu's 終了, or kill " + process + ")";
  }
  if (copy.other_session) {
    return "another copy of the program is running in another session of this user (login session " +
           std::to_string(*copy.other_session) + ", process " + process +
           ") with the same data folder; only one copy may run: end that copy first";
  }
  return "another copy of the program is running with the same data folder (process " + process +
         ") where this start cannot reach it: in another session of this user, or with another runtime folder; "
         "only one copy may run: end that copy first";
}

uint64_t fnv1a_64(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325ull;
  for (unsigned char byte : bytes) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::string single_instance_lock_name(std::string_view profile) {
  return "Rararodar.Native." + std::to_string(fnv1a_64(profile));
}

ResidentClaim claim_resident_instance(const std::filesystem::path& resident_folder, std::string_view profile,
                                      ResidentCommandSender commands) {
  auto runtime = private_runtime_folder();
  if (!runtime) {
    return failed(0, "no private folder for the program's socket: " + std::string(describe(runtime.error())) +
                         " (in $XDG_RUNTIME_DIR, else $TMPDIR or /tmp)");
  }
  return claim_resident_instance_at({resident_folder, *runtime}, profile, std::move(commands));
}

ResidentClaim claim_resident_instance_at(const ResidentClaimPlaces& places, std::string_view profile,
                                         ResidentCommandSender commands) {
  for (const auto& place : {places.resident_folder, places.runtime_folder}) {
    if (!path_has_no_links(place)) return failed(0, "a symbolic link is on the path of " + place.string());
  }
  const auto lock_path = places.runtime_folder / (single_instance_lock_name(profile) + ".lock");
  auto lock = try_instance_lock(lock_path);
  if (!lock) return failed(0, "the lock file cannot be used: " + lock_path.string() + ": " + error_text(lock.error()));
  if (!*lock) {
    // The command sender goes with this function: a forwarding start never serves anything.
    return forward_to_owner(places);
  }
  ResidentClaimSteps steps{places, std::move(commands), std::move(**lock), {}, {}, {}, false};
  return steps.own();
}

ResidentReleaseResult release_resident_instance(ResidentInstance& instance) {
  bool ok = true;
  if (instance.stop_) instance.stop_->raise();
  if (instance.server_thread_.joinable()) instance.server_thread_.join();
  bool endpoint_deleted = false;
  if (instance.endpoint_file_) {
    endpoint_deleted = delete_on_close(std::move(*instance.endpoint_file_));
    instance.endpoint_file_.reset();
  }
  ok = ok && endpoint_deleted;
  if (instance.folder_) {
    // Fails harmlessly when something else was put in the folder.
    if (endpoint_deleted) ok = delete_on_close(std::move(*instance.folder_)) && ok;
    instance.folder_.reset();
  }
  if (instance.owned_) {
    instance.owned_ = false;
    ok = instance.lock_ && instance.lock_->release() && ok;
    instance.lock_.reset();
  }
  if (!ok) return std::unexpected(ResidentReleaseError::NotReleased);
  return {};
}

ResidentReleaseResult close_resident_endpoint(std::unique_ptr<ResidentInstance> instance) {
  if (!instance) return std::unexpected(ResidentReleaseError::NotReleased);
  return release_resident_instance(*instance);
}

ResidentInstance::~ResidentInstance() {
  if (owned_ || server_thread_.joinable()) (void)release_resident_instance(*this);
}

}  // namespace rararodar
