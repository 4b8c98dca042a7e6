#pragma once

#include "macro/trust/allowed_destinations.h"
#include "macro/trust/macro_fetch.h"
#include "macro/channel/script_run_services.h"

#include <functional>
#include <memory>
#include <vector>

namespace rararodar {

// What the user is told about a fetch that failed.
inline HostFailureReason host_failure_reason_of(MacroFetchError error) {
  switch (error) {
    case MacroFetchError::UrlRefused: return HostFailureReason::DestinationNotAllowed;
    case MacroFetchError::AddressRefused:
    case MacroFetchError::NotPinned: return HostFailureReason::AddressRefused;
    case MacroFetchError::Redirect:
    case MacroFetchError::BadHeaders:
    case MacroFetchError::TooLarge:
    case MacroFetchError::Malformed: return HostFailureReason::ResponseRefused;
    case MacroFetchError::NetworkFailure: return HostFailureReason::NetworkUnavailable;
    case MacroFetchError::DeadlinePassed:
    case MacroFetchError::Cancelled: break;  // the run ends for that, and says so
  }
  return HostFailureReason::None;
}

// The fetch service runs are given: the macro's one GET through the network fetcher. A run authorized for
// loopback only reaches this machine only; any other run never reaches it.
class NetworkMacroFetchService final : public MacroFetchService {
 public:
  explicit NetworkMacroFetchService(MacroNetworkFetcher fetcher) : fetcher_(std::move(fetcher)) {}
  [[nodiscard]] MacroFetchResult fetch(std::string_view url, bool loopback_allowed, uint64_t deadline_tick_ms,
                         const CancelFlagByte& cancel) override {
    auto body = fetcher_.fetch_macro_url(url, loopback_allowed, deadline_tick_ms, CancelFlag(cancel));
    if (!body) return std::unexpected(host_failure_reason_of(body.error()));
    return std::move(*body);
  }

 private:
  MacroNetworkFetcher fetcher_;
};

// The user's allow-list in front of the network: an unlisted URL never reaches it. The destinations are read
// at each fetch, so a policy edited in the settings counts from the next call. A listed destination that asks
// is refused while there is no question to put to the user (`ask` none); the question is given the fetch's
// cancel flag and deadline so a stopped run does not wait on the user.
class AllowListedMacroFetchService final : public MacroFetchService {
 public:
  using Ask = std::function<bool(std::string_view url, const CancelFlagByte& cancel, uint64_t deadline_tick_ms)>;

  AllowListedMacroFetchService(std::function<std::vector<AllowedDestination>()> destinations,
                               std::shared_ptr<MacroFetchService> network, Ask ask = nullptr)
      : destinations_(std::move(destinations)), network_(std::move(network)), ask_(std::move(ask)) {}
  [[nodiscard]] MacroFetchResult fetch(std::string_view url, bool loopback_allowed, uint64_t deadline_tick_ms,
                         const CancelFlagByte& cancel) override {
    if (!network_ || !destinations_) return std::unexpected(HostFailureReason::None);
    HostFailureReason network_failure = HostFailureReason::None;
    const AllowedDestinationFetch gate(
        destinations_(),
        [&](std::string_view allowed) -> FetchResult<std::string> {
          auto body = network_->fetch(allowed, loopback_allowed, deadline_tick_ms, cancel);
          if (!body) {
            network_failure = body.error();
            return std::unexpected(MacroFetchError::NetworkFailure);
          }
          return std::move(*body);
        },
        [&](std::string_view asked) { return ask_ && ask_(asked, cancel, deadline_tick_ms); });
    auto body = gate.get(url);
    if (!body && body.error() == MacroFetchError::NetworkFailure) return std::unexpected(network_failure);
    if (!body) return std::unexpected(host_failure_reason_of(body.error()));
    return std::move(*body);
  }

 private:
  std::function<std::vector<AllowedDestination>()> destinations_;
  std::shared_ptr<MacroFetchService> network_;
  Ask ask_;
};

}  // namespace rararodar
