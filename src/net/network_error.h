#pragma once

#include <cstdint>
#include <expected>

#include "common/clock.h"

namespace rararodar {

// The one error code of every network and AI operation. Success is never a kind; where one byte carries
// both, 255 stands for success (`kNetworkSuccessByte`).
enum class NetworkErrorKind : uint8_t {
  ImageConfigurationMissing = 0,
  ModelIdInvalid = 1,
  EndpointInvalid = 2,
  EndpointNotAllowed = 3,
  ConsentUnusable = 4,
  ConsentNotGranted = 5,
  CredentialInvalid = 6,
  RequestBodyInvalid = 7,
  TooLarge = 8,
  Cancelled = 9,
  TimeoutSettingInvalid = 10,
  DeadlineReached = 11,
  ResolutionFailed = 12,
  PeerNotAllowed = 13,
  RedirectRefused = 14,
  IoFailure = 15,
  Unassigned = 16,  // produced by nothing
  ConnectFailed = 17,
  SendFailed = 18,
  ReceiveFailed = 19,
  ResponseWithoutLength = 20,
  HttpUnauthorized = 21,
  HttpForbidden = 22,
  HttpNotFound = 23,
  HttpTooManyRequests = 24,
  HttpClientError = 25,
  HttpServerError = 26,
  ProviderKeyInvalid = 27,
  ProviderArgumentInvalid = 28,
  ProviderPayloadInvalid = 29,
  ProviderModelNotFound = 30,
  MalformedAnswer = 31,
};

inline constexpr uint8_t kNetworkSuccessByte = 255;

template <typename T>
using NetResult = std::expected<T, NetworkErrorKind>;

inline std::unexpected<NetworkErrorKind> net_error(NetworkErrorKind kind) { return std::unexpected(kind); }

// One byte for an outcome that carries only a status: the kind, or 255 for success.
inline uint8_t network_status_byte(const NetResult<void>& outcome) {
  return outcome ? kNetworkSuccessByte : static_cast<uint8_t>(outcome.error());
}

// Deadlines are absolute milliseconds on `monotonic_now_ms` unless an operation says otherwise. Every check
// point asks the cancel check first, so a cancelled call reports Cancelled even after its deadline.
inline constexpr uint64_t kSocketWaitSliceMs = 100;   // socket waits before cancel and deadline are asked again
inline constexpr uint64_t kWorkerWaitSliceMs = 25;    // waits on lookup and certificate worker threads

// Cancelled when cancelled, DeadlineReached once now >= deadline, else success.
[[nodiscard]] NetResult<void> check_deadline(uint64_t deadline_ms, const CancelCheck& cancel);
// The milliseconds left before the deadline (at least 1), or Cancelled / DeadlineReached as above.
[[nodiscard]] NetResult<uint64_t> remaining_time_ms(uint64_t deadline_ms, const CancelCheck& cancel);

// A cancel check that never fires, for callers without a cancel control.
class NeverCancelled final : public CancelCheck {
 public:
  bool cancelled() const override { return false; }
};

}  // namespace rararodar
