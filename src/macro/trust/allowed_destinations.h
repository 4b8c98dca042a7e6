#pragma once

#include "common/json.h"
#include "macro/trust/macro_fetch.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// The user's allowed network destinations ("ApprovedNetworkPolicies" of the settings) and the gate every
// macro fetch passes before it resolves anything: an unlisted destination is refused, a listed one asks
// the user unless its entry says to skip the question.

struct AllowedDestination {
  std::string url_pattern;           // "UrlPattern", or the older "HostPattern" when that is blank
  std::vector<std::string> methods;  // ASCII upper case; "GET" when the entry names none
  bool skip_confirmation = false;    // an entry that does not say so asks
};

// One destination per object element, in stored order; anything else in the array is passed over.
std::vector<AllowedDestination> allowed_destinations_from_settings(const nlohmann::json& policies);

enum class DestinationVerdict : uint8_t { Refused = 0, Ask = 1, Allowed = 2 };

// The first entry that passes `check_network_policy_entry` and matches the URL and the method decides.
// The scheme, host and port must equal the pattern's; the path and query, with the path normalised as the
// fetch sends it, match it with "*" as any run of characters and "?" as one character. Entries the check refuses (a "regex:" pattern among them) never
// match, so a doubtful entry closes rather than opens.
DestinationVerdict decide_destination(std::span<const AllowedDestination> destinations, std::string_view url,
                                      std::string_view method);

// A macro fetch behind the allow-list. `ask` is called only for a listed destination that asks; it
// returns the user's answer. A refusal, either way, is UrlRefused and nothing is resolved or sent. Both
// `ask` and `fetch` are given the URL as it was matched: normalised, not as the macro wrote it.
class AllowedDestinationFetch {
 public:
  using Fetch = std::function<FetchResult<std::string>(std::string_view url)>;
  using Ask = std::function<bool(std::string_view url)>;

  AllowedDestinationFetch(std::vector<AllowedDestination> destinations, Fetch fetch, Ask ask)
      : destinations_(std::move(destinations)), fetch_(std::move(fetch)), ask_(std::move(ask)) {}

  [[nodiscard]] FetchResult<std::string> get(std::string_view url) const;

 private:
  std::vector<AllowedDestination> destinations_;
  Fetch fetch_;
  Ask ask_;
};

}  // namespace rararodar
