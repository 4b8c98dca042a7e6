#include "macro/broker/macro_broker.h"

#include "common/clock.h"
#include "common/hex.h"
#include "common/file_descriptor.h"
#include "common/random.h"
#include "common/try.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "macro/definitions/launch_request_checks.h"
#include "macro/channel/process_request_bounds.h"
#include "platform/authenticated_channel.h"
#include "platform/helper_process_spawn.h"
#include "platform/peer_identity.h"
#include "platform/private_runtime_folder.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

extern char** environ;

namespace rararodar {
namespace {

using SteadyClock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr std::string_view kPipePrefix = "\\\\.\\pipe\\rararodar-macro-";
constexpr auto kResponseGrace = 3s;
constexpr auto kReapLimit = 3s;
constexpr std::string_view kSandboxProfile = "Rararodar.SafeMacro.v1";

std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

std::string_view text_of(std::span<const std::byte> bytes, uint32_t size) {
  return {reinterpret_cast<const char*>(bytes.data()), size};
}

std::optional<Bytes32> nonzero_random32() {
  Bytes32 bytes{};
  if (!fill_random(bytes) || std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; })) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<Bytes16> nonzero_random16() {
  Bytes16 bytes{};
  if (!fill_random(bytes) || std::ranges::all_of(bytes, [](std::byte b) { return b == std::byte{0}; })) {
    return std::nullopt;
  }
  return bytes;
}

// The broker process and its process group; killed and reaped whatever happens.
class BrokerChild {
 public:
  explicit BrokerChild(pid_t pid) : pid_(pid) {}
  BrokerChild(const BrokerChild&) = delete;
  BrokerChild& operator=(const BrokerChild&) = delete;
  ~BrokerChild() {
    if (!reaped_) (void)drain(true);
  }
  [[nodiscard]] pid_t pid() const { return pid_; }

  // Waits for the broker to end (terminating it first when asked, or when it does not end in time);
  // gives its exit status, or none when it could not be confirmed gone.
  std::optional<int> drain(bool terminate_now) {
    if (!terminate_now) {
      if (auto status = wait_until(SteadyClock::now() + kReapLimit)) return status;
    }
    if (!reaped_ && ::kill(-pid_, SIGKILL) != 0 && errno != ESRCH) return std::nullopt;
    return wait_until(SteadyClock::now() + kReapLimit);
  }

 private:
  std::optional<int> wait_until(SteadyClock::time_point deadline) {
    for (;;) {
      if (reaped_) return status_;
      int status = 0;
      const pid_t done = ::waitpid(pid_, &status, WNOHANG);
      if (done == pid_) {
        reaped_ = true;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return status_;
      }
      if (done < 0) return std::nullopt;
      if (SteadyClock::now() >= deadline) return std::nullopt;
      std::this_thread::sleep_for(1ms);
    }
  }
  pid_t pid_;
  bool reaped_ = false;
  int status_ = -1;
};

static_assert(kBrokerSecretsDescriptor == 3, "the helper spawn hands the inherited pipe over as descriptor 3");

// The secrets go into a pipe before the broker exists; the broker inherits only its read end.
[[nodiscard]] std::expected<FileDescriptor, MacroErrorCode> secrets_pipe(const BrokerLaunchSecrets& secrets) {
  const auto text = encode_broker_launch_secrets(secrets);
  if (!text) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  FileDescriptor read_end(ends[0]), write_end(ends[1]);
  if (read_end.get() == kBrokerSecretsDescriptor) {
    // dup2 onto itself would keep close-on-exec set.
    read_end = FileDescriptor(::fcntl(read_end.get(), F_DUPFD_CLOEXEC, kBrokerSecretsDescriptor + 1));
    if (!read_end.valid()) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  }
  // Far below the pipe's capacity, so this never waits for the reader.
  if (::write(write_end.get(), text->data(), text->size()) != static_cast<ssize_t>(text->size())) {
    return std::unexpected(MacroErrorCode::ProcessUnavailable);
  }
  return read_end;
}

[[nodiscard]] std::expected<pid_t, MacroErrorCode> start_broker(const BrokerLaunchSpec& broker_launch,
                                                  const BrokerLaunchSecrets& secrets) {
  auto secrets_read_end = RARARODAR_TRY(secrets_pipe(secrets));
  std::vector<std::string> environment;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (!text.starts_with("RARARODAR_INTERNAL_")) environment.emplace_back(text);
  }
  auto pid = spawn_helper_process({broker_launch.program.string(), std::string(kBrokerSwitch)}, &environment,
                                  secrets_read_end.get());
  if (!pid) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  return *pid;
}

struct ExchangeOutcome {
  std::expected<ProcessExecutionReceipt, MacroErrorCode> result;
  bool local_failure = true;
};

ExchangeOutcome local(MacroErrorCode code) { return {std::unexpected(code), true}; }

ExchangeOutcome await_broker_response(const BrokerLaunchSpec& broker_launch, const ExecutionWire& approved,
                                      ChannelServer server, const ProcessIdentity& own, const Bytes32& challenge,
                                      const std::string& challenge_hex, pid_t broker_pid) {
  const auto broker = read_process_identity(broker_pid);
  if (!broker) return local(macro_error_from_pipe_error(broker.error()));
  const uint64_t now_tick = tick_count_now_ms();
  const uint64_t expires = approved.envelope.expires_at_monotonic_ms;
  if (now_tick > expires) return local(MacroErrorCode::AuthorizationInvalid);
  const auto authorization_deadline = SteadyClock::now() + std::chrono::milliseconds(expires - now_tick);
  auto pipe = accept_verified_pipe_client(std::move(server), *broker, authorization_deadline, nullptr);
  if (!pipe) return local(macro_error_from_pipe_error(pipe.error()));

  std::vector<std::byte> buffer(kResponsePacketMaxBytes);
  auto ready_size = pipe_read_until(*pipe, std::span(buffer).first(kReadyPacketMaxBytes), authorization_deadline);
  if (!ready_size) return local(macro_error_from_pipe_error(ready_size.error()));
  const auto ready = decode_ready_packet(text_of(buffer, *ready_size));
  if (!ready || ready->schema != kBrokerReadySchema || ready->challenge_hex != challenge_hex) {
    return local(MacroErrorCode::ProcessUnavailable);
  }

  ExecutionWire wire = approved;
  const uint64_t timeout = wire.request.limits.timeout_ms;
  if (ready->ready_at_monotonic_ms > UINT64_MAX - timeout) return local(MacroErrorCode::AuthorizationInvalid);
  wire.envelope.execution_deadline_monotonic_ms = std::min(expires, ready->ready_at_monotonic_ms + timeout);
  if (wire.envelope.execution_deadline_monotonic_ms <= ready->ready_at_monotonic_ms) {
    return local(MacroErrorCode::AuthorizationInvalid);
  }
  const auto execution_deadline = deadline_from_monotonic_ms(wire.envelope.execution_deadline_monotonic_ms);
  if (!execution_deadline) return local(MacroErrorCode::AuthorizationInvalid);
  const auto wire_bytes = encode_execution_wire(wire);
  if (!wire_bytes) return local(MacroErrorCode::ProcessUnavailable);
  const std::string frame_digest = sha256_text(*wire_bytes);
  const PeerIdentity client_identity = wire_peer_identity(own);
  const PeerIdentity broker_identity = wire_peer_identity(*broker);
  const auto binding = compute_binding_digest(client_identity, broker_identity, challenge, frame_digest, expires);
  if (!binding) return local(MacroErrorCode::ProcessUnavailable);
  RequestPacket request{
      {std::string(kBrokerIpcSchema), client_identity, broker_identity, challenge_hex, frame_digest, *binding, expires},
      wire};
  const auto request_bytes = encode_request_packet(request);
  if (!request_bytes) return local(MacroErrorCode::ProcessUnavailable);
  if (request_bytes->size() > kRequestPacketMaxBytes) return local(MacroErrorCode::ProcessBoundaryInvalid);
  if (auto written = pipe_write_until(*pipe, bytes_of(*request_bytes), *execution_deadline); !written) {
    return local(macro_error_from_pipe_error(written.error()));
  }

  const auto response_deadline = *execution_deadline + kResponseGrace;
  auto response_size = pipe_read_cancellable(*pipe, buffer, response_deadline, *broker_launch.cancel);
  if (!response_size && response_size.error() == PipeError::Cancelled) {
    const std::string control =
        encode_control_packet({std::string(kBrokerControlSchema), frame_digest, /*cancel=*/true});
    if (auto sent = pipe_write_until(*pipe, bytes_of(control), response_deadline); !sent) {
      return local(macro_error_from_pipe_error(sent.error()));
    }
    response_size = pipe_read_until(*pipe, buffer, response_deadline);
    if (!response_size) return local(macro_error_from_pipe_error(response_size.error()));
  }
  if (!response_size) {
    return local(response_size.error() == PipeError::TimedOut ? MacroErrorCode::ProcessTimedOut
                                                              : MacroErrorCode::ProcessUnavailable);
  }
  const auto response = decode_response_packet(text_of(buffer, *response_size));
  if (!response || response->schema != kBrokerResponseSchema || response->canonical_request_sha256 != frame_digest ||
      response->receipt.has_value() == response->error_code.has_value()) {
    return local(MacroErrorCode::ProcessUnavailable);
  }
  if (response->error_code) return {std::unexpected(parse_broker_error_code(*response->error_code)), false};
  if (const auto code = check_execution_receipt(*response->receipt, wire.request)) return local(*code);
  return {*response->receipt, false};
}

// One response handed from the broker's run to the control listener, which alone writes to the channel.
class ResponseSlot {
 public:
  bool put(ResponsePacket packet) {
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    packet_ = std::move(packet);
    ready_.notify_all();
    return true;
  }
  std::optional<ResponsePacket> take() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return packet_.has_value() || closed_; });
    return std::exchange(packet_, std::nullopt);
  }
  void close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    ready_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::optional<ResponsePacket> packet_;
  bool closed_ = false;
};

std::filesystem::path sandbox_home(const std::filesystem::path& runtime_folder) {
  const auto home = runtime_folder / "sandbox-home" / std::string(kSandboxProfile);
  std::error_code error;
  std::filesystem::create_directories(home, error);
  std::filesystem::permissions(runtime_folder / "sandbox-home", std::filesystem::perms::owner_all, error);
  std::filesystem::permissions(home, std::filesystem::perms::owner_all, error);
  return home;
}

// 255 when the response went out, else a code; nothing is written when the control channel misbehaves.
uint8_t serve_broker_request(AuthenticatedPipe& pipe, const ExecutionWire& wire, const std::string& frame_digest,
                             const std::filesystem::path& runtime_folder) {
  const uint64_t now_tick = tick_count_now_ms();
  if (now_tick > wire.envelope.execution_deadline_monotonic_ms) {
    return static_cast<uint8_t>(MacroErrorCode::AuthorizationInvalid);
  }
  const auto execution_deadline =
      SteadyClock::now() + std::chrono::milliseconds(wire.envelope.execution_deadline_monotonic_ms - now_tick);
  const auto response_deadline = execution_deadline + kResponseGrace;
  std::atomic<bool> cancel{false};
  CancelFlagByte done{0};
  ResponseSlot slot;
  uint8_t listener_result = static_cast<uint8_t>(MacroErrorCode::ProcessUnavailable);

  std::thread listener([&] {
    std::vector<std::byte> buffer(kControlPacketMaxBytes);
    auto got = pipe_read_cancellable(pipe, buffer, execution_deadline, done);
    if (got) {
      const auto control = decode_control_packet(text_of(buffer, *got));
      if (!control || control->schema != kBrokerControlSchema || control->canonical_request_sha256 != frame_digest ||
          !control->cancel) {
        listener_result = static_cast<uint8_t>(MacroErrorCode::AuthorizationInvalid);
        slot.close();
        return;
      }
      cancel = true;
    } else if (got.error() != PipeError::TimedOut && got.error() != PipeError::Cancelled) {
      slot.close();
      return;
    }
    const auto response = slot.take();
    slot.close();
    if (!response) return;
    const std::string bytes = encode_response_packet(*response);
    const auto written = pipe_write_until(pipe, bytes_of(bytes), response_deadline);
    listener_result = written ? kMacroSuccess : static_cast<uint8_t>(macro_error_from_pipe_error(written.error()));
  });

  BrokeredRun run{.home_folder = sandbox_home(runtime_folder)};
  const auto receipt = execute_brokered_request(run, wire, execution_deadline, cancel);
  ResponsePacket response{std::string(kBrokerResponseSchema), frame_digest, std::nullopt, std::nullopt};
  if (receipt) {
    response.receipt = *receipt;
  } else {
    response.error_code = std::string(macro_error_text(receipt.error()));
  }
  const bool handed = slot.put(std::move(response));
  done = 1;
  listener.join();
  return handed ? listener_result : static_cast<uint8_t>(MacroErrorCode::ProcessUnavailable);
}

// Reads the inherited secrets to their end and closes the descriptor; none unless it is a pipe holding a
// well-formed record.
std::optional<BrokerLaunchSecrets> take_inherited_secrets() {
  FileDescriptor input(kBrokerSecretsDescriptor);
  struct stat status {};
  if (::fstat(input.get(), &status) != 0 || !S_ISFIFO(status.st_mode)) {
    (void)input.release();  // not ours to close
    return std::nullopt;
  }
  std::string text;
  char buffer[256];
  const auto give_up = SteadyClock::now() + kReapLimit;
  for (;;) {
    pollfd wait{input.get(), POLLIN, 0};
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(give_up - SteadyClock::now()).count();
    if (left <= 0 || ::poll(&wait, 1, static_cast<int>(left)) <= 0) return std::nullopt;
    const ssize_t got = ::read(input.get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    text.append(buffer, static_cast<size_t>(got));
    if (text.size() > kBrokerSecretsMaxBytes) return std::nullopt;
  }
  return decode_broker_launch_secrets(text);
}

int broker_main() {
  const auto secrets = take_inherited_secrets();
  if (!secrets || secrets->server_pid == 0 || secrets->server_pid > INT32_MAX) return kBrokerExitFailed;
  // The broker never outlives the process that started it.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (static_cast<uint64_t>(::getppid()) != secrets->server_pid) return kBrokerExitFailed;
  const auto challenge = decode_challenge_hex(secrets->challenge_hex);
  if (!challenge) return kBrokerExitFailed;
  const auto server = read_process_identity(static_cast<pid_t>(secrets->server_pid));
  const auto own = read_current_process_identity();
  const auto authorization_deadline = deadline_from_monotonic_ms(secrets->authorization_deadline_ms);
  const auto folder = private_runtime_folder();
  if (!server || !own || !authorization_deadline || !folder) return kBrokerExitFailed;
  auto pipe = connect_authenticated_pipe_client(*folder, secrets->pipe_name, *server, *authorization_deadline);
  if (!pipe) return kBrokerExitFailed;

  const uint64_t ready_at = tick_count_now_ms();
  const std::string ready = encode_ready_packet({std::string(kBrokerReadySchema), secrets->challenge_hex, ready_at});
  if (!pipe_write_until(*pipe, bytes_of(ready), *authorization_deadline)) return kBrokerExitFailed;
  std::vector<std::byte> buffer(kRequestPacketMaxBytes);
  const auto size = pipe_read_until(*pipe, buffer, *authorization_deadline);
  if (!size) return kBrokerExitFailed;
  const auto request = decode_request_packet(text_of(buffer, *size));
  if (!request) return kBrokerExitFailed;
  const auto wire_bytes = encode_execution_wire(request->execution);
  if (!wire_bytes) return kBrokerExitFailed;
  const std::string frame_digest = sha256_text(*wire_bytes);
  if (request->auth.expires_at_monotonic_ms != request->execution.envelope.expires_at_monotonic_ms ||
      !verify_authenticated_request_frame(request->auth, wire_peer_identity(*server), wire_peer_identity(*own),
                                          *challenge, frame_digest, tick_count_now_ms())) {
    return kBrokerExitFailed;
  }
  const auto verified = verify_launch_request(request->execution, ready_at, tick_count_now_ms());
  if (!verified) return kBrokerExitFailed;
  return serve_broker_request(*pipe, request->execution, frame_digest, *folder) == kMacroSuccess ? kBrokerExitAnswered
                                                                                                 : kBrokerExitFailed;
}

}  // namespace

std::expected<SteadyClock::time_point, MacroErrorCode> deadline_from_monotonic_ms(uint64_t tick_ms) {
  const uint64_t now_tick = tick_count_now_ms();
  if (tick_ms < now_tick) return std::unexpected(MacroErrorCode::AuthorizationInvalid);
  return SteadyClock::now() + std::chrono::milliseconds(tick_ms - now_tick);
}

MacroErrorCode parse_broker_error_code(std::string_view text) {
  const auto code = macro_error_from_text(text);
  if (!code) return MacroErrorCode::ProcessUnavailable;
  switch (*code) {
    case MacroErrorCode::AuthorizationInvalid:
    case MacroErrorCode::ProcessBoundaryInvalid:
    case MacroErrorCode::ExecutableIdentityInvalid:
    case MacroErrorCode::ProcessUnavailable:
    case MacroErrorCode::ProcessTimedOut:
    case MacroErrorCode::ProcessCancelled:
    case MacroErrorCode::ExitCodeRejected:
    case MacroErrorCode::OutputLimitExceeded:
    case MacroErrorCode::JobCleanupFailed: return *code;
    default: return MacroErrorCode::ProcessUnavailable;
  }
}

std::optional<std::string> encode_broker_launch_secrets(const BrokerLaunchSecrets& secrets) {
  for (const auto& text : {secrets.pipe_name, secrets.challenge_hex}) {
    if (text.empty() || text.find_first_of(std::string_view("\n\0", 2)) != std::string::npos) return std::nullopt;
  }
  std::string out = secrets.pipe_name + "\n" + secrets.challenge_hex + "\n" + std::to_string(secrets.server_pid) +
                    "\n" + std::to_string(secrets.authorization_deadline_ms) + "\n";
  if (out.size() > kBrokerSecretsMaxBytes) return std::nullopt;
  return out;
}

std::optional<BrokerLaunchSecrets> decode_broker_launch_secrets(std::string_view text) {
  std::array<std::string_view, 4> lines;
  for (auto& line : lines) {
    const size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    line = text.substr(0, end);
    text.remove_prefix(end + 1);
  }
  if (!text.empty() || lines[0].empty() || lines[1].empty()) return std::nullopt;
  const auto pid = parse_unsigned_decimal(lines[2], UINT32_MAX);
  const auto deadline = parse_unsigned_decimal(lines[3], UINT64_MAX);
  if (!pid || !deadline) return std::nullopt;
  return BrokerLaunchSecrets{std::string(lines[0]), std::string(lines[1]), *pid, *deadline};
}

std::optional<uint64_t> parse_unsigned_decimal(std::string_view text, uint64_t max) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value > max) return std::nullopt;
  return value;
}

std::expected<ProcessExecutionReceipt, MacroErrorCode> MacroBrokerHost::spawn_macro_broker(
    const BrokerLaunchSpec& broker_launch, const ExecutionWire& approved) {
  bool expected = false;
  if (!running_.compare_exchange_strong(expected, true)) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  struct Release {
    std::atomic<bool>& flag;
    ~Release() { flag.store(false, std::memory_order_release); }
  } release{running_};

  if (approved.security.concurrent_broker_limit != 1 ||
      tick_count_now_ms() >= approved.envelope.expires_at_monotonic_ms) {
    return std::unexpected(MacroErrorCode::AuthorizationInvalid);
  }
  const auto challenge = nonzero_random32();
  const auto pipe_bytes = nonzero_random16();
  if (!challenge || !pipe_bytes) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  const std::string challenge_hex = hex_encode_lower(*challenge);
  const std::string pipe_name = std::string(kPipePrefix) + hex_encode_lower(*pipe_bytes);
  const auto folder = private_runtime_folder();
  if (!folder) return std::unexpected(macro_error_from_pipe_error(folder.error()));
  auto server = create_authenticated_pipe_server(*folder, pipe_name);
  if (!server) return std::unexpected(macro_error_from_pipe_error(server.error()));
  const auto own = read_current_process_identity();
  if (!own) return std::unexpected(macro_error_from_pipe_error(own.error()));
  const auto pid =
      RARARODAR_TRY(start_broker(broker_launch, {pipe_name, challenge_hex, static_cast<uint64_t>(::getpid()),
                                                 approved.envelope.expires_at_monotonic_ms}));
  BrokerChild broker(pid);

  auto outcome =
      await_broker_response(broker_launch, approved, std::move(*server), *own, *challenge, challenge_hex, pid);
  const auto status = broker.drain(outcome.local_failure);
  if (!status) return std::unexpected(MacroErrorCode::JobCleanupFailed);
  if (outcome.local_failure) return outcome.result;
  if (*status != kBrokerExitAnswered) return std::unexpected(MacroErrorCode::ProcessUnavailable);
  return outcome.result;
}

std::optional<int> macro_broker_main(std::span<const std::string> arguments_after_program) {
  if (arguments_after_program.size() != 1 || arguments_after_program[0] != kBrokerSwitch) return std::nullopt;
  return broker_main();
}

}  // namespace rararodar
