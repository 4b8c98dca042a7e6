// A start of the program reduced to the single-instance claim, for the two-process tests.
//   claim <resident folder> <runtime folder> <log> [serve]
//     exit 0 owned (after release, when it gave 255) or forwarded, 2 failed; with "serve" an owner
//     answers the first show command and shuts down once
//     the file <log>.stop exists
//   claim-in-new-session <resident folder> <runtime folder> <log>
//     as "claim ... serve", from a login session of its own (as a start in another X session of the user);
//     exit 5 when no session could be made (that takes root's audit control)
//   identity <log>   writes this process's endpoint record, then waits to be killed
//   identity-in-new-session <log>
//     as "identity", from a login session of its own; exit 5 when no session could be made

#include "resident/single_instance.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <unistd.h>

using namespace rararodar;
using namespace std::chrono_literals;

namespace {

void log_line(const std::string& path, const std::string& line) {
  std::ofstream out(path, std::ios::app);
  out << line << '\n';
}

// Setting the login user starts a new login session for this process.
bool enter_new_login_session() {
  std::ofstream login_user("/proc/self/loginuid");
  login_user << ::getuid();
  login_user.close();
  return static_cast<bool>(login_user);
}

int write_identity(const std::string& record_path) {
  auto self = read_current_process_identity();
  if (!self) return 4;
  const std::string pipe = std::string(kResidentPipePrefix) + std::string(32, 'a');
  std::ofstream(record_path) << write_resident_endpoint(new_resident_endpoint(pipe, *self));
  std::this_thread::sleep_for(60s);  // alive, holding its endpoint, until the test ends it
  return 0;
}

int claim(const ResidentClaimPlaces& places, const std::string& log, bool serve) {
  auto [sender, receiver] = make_resident_command_channel();
  auto claimed = claim_resident_instance_at(places, kProductionProfile, std::move(sender));
  if (claimed.kind == ResidentClaimKind::Forwarded) {
    log_line(log, "forwarded");
    return 0;
  }
  if (claimed.kind == ResidentClaimKind::Failed) {
    log_line(log, "failed " + std::to_string(claimed.failure_code) + ": " + claimed.failure);
    return 2;
  }
  log_line(log, "owned");
  if (serve) {
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < give_up) {
      auto command = receiver.try_receive();
      if (!command) {
        if (std::filesystem::exists(log + ".stop")) break;  // no start came to show it
        std::this_thread::sleep_for(5ms);
        continue;
      }
      log_line(log, "command " + std::to_string(command->command) + " page " + std::to_string(command->page));
      ack_resident_command(*command, 1);
      // Stays up until the test saw the other start finish, as a real owner would.
      while (!std::filesystem::exists(log + ".stop") && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(5ms);
      }
      break;
    }
  }
  const auto released = close_resident_endpoint(std::move(claimed.instance));
  log_line(log, released ? "released" : "not released");
  return released ? 0 : 3;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "claim" && (argc == 5 || argc == 6)) {
    return claim({argv[2], argv[3]}, argv[4], argc == 6 && std::string(argv[5]) == "serve");
  }
  if (mode == "claim-in-new-session" && argc == 5) {
    if (!enter_new_login_session()) return 5;
    return claim({argv[2], argv[3]}, argv[4], true);
  }
  if (mode == "identity" && argc == 3) return write_identity(argv[2]);
  if (mode == "identity-in-new-session" && argc == 3) {
    if (!enter_new_login_session()) return 5;
    return write_identity(argv[2]);
  }
  return 64;
}
