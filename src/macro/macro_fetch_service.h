#pragma once

#include "macro/macro_fetch.h"
#include "macro/script_run_services.h"

namespace rararodar {

// The fetch service runs are given: the macro's one GET through the network fetcher. A run authorized for
// loopback only reaches this machine only; any other run never reaches it.
class NetworkMacroFetchService final : public MacroFetchService {
 public:
  explicit NetworkMacroFetchService(MacroNetworkFetcher fetcher) : fetcher_(std::move(fetcher)) {}
  std::optional<std::string> fetch(std::string_view url, bool loopback_allowed, uint64_t deadline_tick_ms,
                                   const CancelFlagByte& cancel) override {
    auto body = fetcher_.fetch_macro_url(url, loopback_allowed, deadline_tick_ms, CancelFlag(cancel));
    if (!body) return std::nullopt;
    return std::move(*body);
  }

 private:
  MacroNetworkFetcher fetcher_;
};

}  // namespace rararodar
