#include "resident/resident_pipe.h"

#include "common/thread_name.h"
#include "common/utf.h"
#include "resident/resident_request.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <thread>

namespace rararodar {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kClientWait = 86400s;
constexpr auto kRequestWindow = 5s;
constexpr auto kBridgeAnswer = 3000ms;
constexpr auto kReplyWrite = 2s;
constexpr auto kFinalRead = 2s;
constexpr auto kClientStep = 2s;
constexpr auto kClientReply = 5s;

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text.data(), text.size())); }

std::string_view text_of(std::span<const std::byte> bytes, uint32_t count) {
  return {reinterpret_cast<const char*>(bytes.data()), count};
}

// A client that made the listener readable is accepted at once; one that left meanwhile is not waited for.
constexpr auto kAcceptAfterReady = 1s;

// Sleeps until a client knocks or the stop is raised; false when the wait itself failed.
bool wait_for_client_or_stop(int listener, const ResidentPipeStop& stop) {
  pollfd fds[2] = {{listener, POLLIN, 0}, {stop.descriptor(), POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

}  // namespace

bool serve_resident_exchange(AuthenticatedPipe& client, const ProcessIdentity& self, const CancelFlagByte& stop,
                             const ResidentCommandSender& commands) {
  auto nonce = new_pipe_token();
  if (!nonce || nonce->size() != 32) return false;
  const auto deadline = Clock::now() + kRequestWindow;
  if (!pipe_write_cancellable(client, bytes_of(*nonce), deadline, stop)) return false;
  std::array<std::byte, kResidentRequestMaxBytes + 1> buffer{};
  auto count = pipe_read_cancellable(client, buffer, deadline, stop);
  if (!count || *count == 0) return false;
  auto request = parse_resident_request(text_of(buffer, *count));
  if (!request || request->nonce != *nonce || request->owner_process_id != self.process_id ||
      request->owner_started_utc_ticks != self.creation_time_100ns) {
    return false;
  }
  auto again = read_process_identity(static_cast<pid_t>(client.peer.process_id));
  if (!again || *again != client.peer) return false;

  auto [reply_sender, reply] = make_one_slot_channel<uint8_t>();
  ResidentCommand show = plain_resident_command(kResidentShow, kPageHome);
  show.reply = std::move(reply_sender);
  if (!commands.send(std::move(show))) return false;
  auto answer = reply.wait_for(kBridgeAnswer);
  if (!answer || *answer == 0) return false;
  if (*answer == kShowAnswerStartWaiting) {
    (void)pipe_write_cancellable(client, bytes_of("wt"), Clock::now() + kReplyWrite, stop);
    return false;
  }

  if (!pipe_write_cancellable(client, bytes_of("ok"), Clock::now() + kReplyWrite, stop)) return false;
  std::array<std::byte, 4> done{};
  (void)pipe_read_cancellable(client, done, Clock::now() + kFinalRead, stop);
  return true;
}

std::shared_ptr<ResidentPipeStop> ResidentPipeStop::make() {
  FileDescriptor wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  if (!wake.valid()) return nullptr;
  return std::shared_ptr<ResidentPipeStop>(new ResidentPipeStop(std::move(wake)));
}

void ResidentPipeStop::raise() {
  flag_.store(1);
  const uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = ::write(wake_.get(), &one, sizeof one);
}

void serve_resident_pipe(ResidentPipeServer server) {
  set_current_thread_name("rararodar-resident-ipc");
  (void)server.ready.send(255);
  const CancelFlagByte& stop = server.stop->flag();
  while (!server.stop->raised()) {
    const bool waited = wait_for_client_or_stop(server.server.listener(), *server.stop);
    if (server.stop->raised()) break;
    auto client = accept_identified_pipe_client(
        server.server, server.self, Clock::now() + (waited ? kAcceptAfterReady : kClientWait), &stop);
    if (!client) {
      if (client.error() == PipeError::Cancelled) break;
      // A refused client was already dropped; a listener that fails at once must not spin.
      if (client.error() != PipeError::TimedOut && client.error() != PipeError::PeerMismatch) std::this_thread::sleep_for(50ms);
      continue;
    }
    (void)serve_resident_exchange(*client, server.self, stop, server.commands);
  }
  server.server.close();
}

ForwardAnswer forward_show_request(AuthenticatedPipe& pipe, uint32_t owner_process_id,
                                   uint64_t owner_started_utc_ticks, const ProcessIdentity& owner) {
  std::array<std::byte, 32> nonce_bytes{};
  auto count = pipe_read_until(pipe, nonce_bytes, Clock::now() + kClientStep);
  if (!count || *count != nonce_bytes.size()) return ForwardAnswer::failed;
  const std::string_view nonce = text_of(nonce_bytes, *count);
  if (!is_valid_utf8(nonce)) return ForwardAnswer::failed;
  auto request = write_resident_request(ResidentRequest{1, "show", std::string(nonce), owner_process_id,
                                                        owner_started_utc_ticks});
  if (!request || !pipe_write_until(pipe, bytes_of(*request), Clock::now() + kClientStep)) return ForwardAnswer::failed;
  std::array<std::byte, 2> reply{};
  auto reply_count = pipe_read_until(pipe, reply, Clock::now() + kClientReply);
  if (!reply_count || *reply_count != reply.size()) return ForwardAnswer::failed;
  const std::string_view said = text_of(reply, *reply_count);
  const bool ok = said == "ok";
  if (ok) (void)pipe_write_until(pipe, bytes_of("done"), Clock::now() + kClientStep);
  auto again = read_process_identity(static_cast<pid_t>(owner_process_id));
  if (!again || *again != owner) return ForwardAnswer::failed;
  if (said == "wt") return ForwardAnswer::owner_start_waiting;
  return ok ? ForwardAnswer::shown : ForwardAnswer::failed;
}

}  // namespace rararodar
