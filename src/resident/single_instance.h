#pragma once

// One resident instance per user and profile. The first start takes the instance lock, publishes its
// endpoint file and serves a local channel; a later start finds the owner through that file, verifies
// it, asks it to show its window and ends. Start-up calls `claim_resident_instance` once, before any
// store is opened, and `close_resident_endpoint` once at shutdown.

#include "platform/instance_lock.h"
#include "platform/local_socket.h"
#include "platform/verified_path.h"
#include "resident/resident_command.h"
#include "resident/resident_endpoint.h"
#include "resident/resident_pipe.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

namespace rararodar {

inline constexpr std::string_view kProductionProfile = "production";

[[nodiscard]] uint64_t fnv1a_64(std::string_view bytes);
// "Rararodar.Native." and the FNV-1a value of the profile in decimal; the lock file is this name + ".lock".
[[nodiscard]] std::string single_instance_lock_name(std::string_view profile);

struct ResidentClaimPlaces {
  std::filesystem::path resident_folder;  // ".resident" in the folder of the settings file
  std::filesystem::path runtime_folder;   // the private 0700 folder of the lock file and the channel socket
};

// Why a resident instance was not fully given up: the server, the endpoint file or folder, or the lock.
enum class ResidentReleaseError : uint8_t { NotReleased = 1 };
using ResidentReleaseResult = std::expected<void, ResidentReleaseError>;

class ResidentInstance {
 public:
  ResidentInstance() = default;
  ResidentInstance(const ResidentInstance&) = delete;
  ResidentInstance& operator=(const ResidentInstance&) = delete;
  // An instance dropped while still owned (start-up failed after the claim) is released first.
  ~ResidentInstance();

  [[nodiscard]] const Endpoint& endpoint() const { return endpoint_; }
  [[nodiscard]] const std::filesystem::path& endpoint_path() const { return endpoint_path_; }

 private:
  friend struct ResidentClaimSteps;
  friend ResidentReleaseResult release_resident_instance(ResidentInstance& instance);
  bool owned_ = false;
  std::optional<InstanceLock> lock_;
  Endpoint endpoint_;
  std::filesystem::path endpoint_path_;
  std::shared_ptr<ResidentPipeStop> stop_;
  std::optional<VerifiedFile> folder_;
  std::optional<VerifiedFile> endpoint_file_;
  std::thread server_thread_;
};

enum class ResidentClaimKind : uint8_t { Owned, Forwarded, Failed };

// A copy of the program running on the same data folder where this start cannot hand it a show: in another
// login session of the user, with another runtime folder (and so another lock), or started from another path.
struct RunningCopy {
  uint32_t process_id = 0;
  // The copy's login session when it is known to be another one than this start's.
  std::optional<uint32_t> other_session;
  // The program the copy runs when it was started from another path than this start ("?" when that cannot be read).
  std::string other_program;
  bool operator==(const RunningCopy&) const = default;
};

// One line for standard error: which copy runs, and that it must end first.
[[nodiscard]] std::string running_copy_failure(const RunningCopy& copy);

struct ResidentClaim {
  ResidentClaimKind kind = ResidentClaimKind::Failed;
  std::unique_ptr<ResidentInstance> instance;  // only when Owned
  uint8_t failure_code = 0;                    // 0 or 1 when Failed; start-up treats both alike (exit 2)
  std::string failure;                         // Failed: what went wrong, one line for standard error
  std::optional<RunningCopy> running_copy;     // Failed because that copy runs
};

// The failure when a running copy holds the lock but could not be reached or verified.
inline constexpr std::string_view kUnreachedOwnerFailure =
    "another copy may be running, but it could not be reached or verified";
// The failure when the copy holding the lock is a start that was refused and waits for its message to be read.
inline constexpr std::string_view kWaitingOwnerFailure =
    "another start of the program is waiting for its message to be read: close that message (OK) and start again";

// In the user's private runtime folder. Owned: the server turns each verified request into a show
// command on `commands`. Forwarded: the process ends with status 0. Failed: status 2, silently.
[[nodiscard]] ResidentClaim claim_resident_instance(const std::filesystem::path& resident_folder,
                                                    std::string_view profile, ResidentCommandSender commands);
[[nodiscard]] ResidentClaim claim_resident_instance_at(const ResidentClaimPlaces& places, std::string_view profile,
                                                       ResidentCommandSender commands);

// Done when the server ended, the endpoint file and folder were removed and the lock was given up.
[[nodiscard]] ResidentReleaseResult release_resident_instance(ResidentInstance& instance);
[[nodiscard]] ResidentReleaseResult close_resident_endpoint(std::unique_ptr<ResidentInstance> instance);

}  // namespace rararodar
