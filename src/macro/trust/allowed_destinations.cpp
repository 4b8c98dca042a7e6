/*
 * Turns the stored network policies into entries and decides whether a URL and method are refused,
 * need a question or are allowed. Both ways in, decide_destination and
 * AllowedDestinationFetch::get, parse the URL first and then share decide_target, where the first
 * matching entry settles the verdict. The fetch gate acts on that verdict: it stops, asks the user
 * or goes straight on to the fetch callback.
 */
#include "macro/trust/allowed_destinations.h"

#include "common/ascii.h"
#include "common/text_trim.h"
#include "macro/network_policy/network_destination_policy.h"

#include <algorithm>

namespace rararodar {
namespace {

// A missing key and a value that is not a string both give an empty string, so callers treat them
// alike.
std::string text_member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// "*" is any run of characters, "?" exactly one; everything else matches itself.
bool wildcard_match(std::string_view pattern, std::string_view text) {
  // star is the last "*" met and resume the text position where its run now ends. For "/a*c" on
  // "/abcc" the run first grows over "b", then "c" matches too early with text left over, so the
  // run grows to "bc" and the last "c" completes the match.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p;
      ++t;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the latest "*" takes one more character and the pattern restarts just behind
      // it.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

bool matches(const AllowedDestination& entry, const MacroFetchTarget& target, std::string_view method) {
  if (!check_network_policy_entry(entry.url_pattern, entry.methods)) return false;
  // The comparison is exact. Loaded entries hold upper-case methods, so the caller must pass the
  // method in upper case, and an entry with an empty list matches nothing.
  if (std::ranges::find(entry.methods, method) == entry.methods.end()) return false;
  // The pattern's host and port are explicit (the check above); its wildcards stand only in the path.
  std::string as_url(entry.url_pattern);
  std::ranges::replace(as_url, '*', 'x');
  auto pattern_target = check_macro_fetch_url(as_url);
  if (!pattern_target || pattern_target->scheme != target.scheme || pattern_target->host != target.host ||
      pattern_target->port != target.port) {
    return false;
  }
  std::string_view pattern = entry.url_pattern;
  std::string_view rest = pattern.substr(pattern.find("://") + 3);
  // A pattern that ends after the port gets the path "/", and one that goes straight to a query,
  // such as "?q=*", becomes "/?q=*".
  size_t path_start = rest.find_first_of("/?");
  std::string path = path_start == std::string_view::npos ? "/"
                     : rest[path_start] == '?'            ? "/" + std::string(rest.substr(path_start))
                                                          : std::string(rest.substr(path_start));
  return wildcard_match(path, target.path_and_query);
}

DestinationVerdict decide_target(std::span<const AllowedDestination> destinations, const MacroFetchTarget& target,
                                 std::string_view method) {
  // Order matters: an entry that asks, placed before one that skips the question for the same URL,
  // still asks.
  for (const AllowedDestination& entry : destinations) {
    if (matches(entry, target, method)) {
      return entry.skip_confirmation ? DestinationVerdict::Allowed : DestinationVerdict::Ask;
    }
  }
  return DestinationVerdict::Refused;
}

}  // namespace

std::vector<AllowedDestination> allowed_destinations_from_settings(const nlohmann::json& policies) {
  std::vector<AllowedDestination> destinations;
  // Settings that are not an array give an empty list, and an empty list refuses every
  // destination.
  if (!policies.is_array()) return destinations;
  for (const auto& element : policies) {
    if (!element.is_object()) continue;
    AllowedDestination entry;
    entry.url_pattern = text_member(element, "UrlPattern");
    if (trim_ascii_whitespace(entry.url_pattern).empty()) entry.url_pattern = text_member(element, "HostPattern");
    auto methods = element.find("AllowedMethods");
    // The GET default is for an absent or non-array value only. An array is taken as it stands,
    // less its non-string elements.
    if (methods == element.end() || !methods->is_array()) {
      entry.methods = {"GET"};
    } else {
      for (const auto& method : *methods) {
        if (method.is_string()) entry.methods.push_back(ascii_uppercase(method.get<std::string>()));
      }
    }
    auto skip = element.find("SkipConfirmation");
    // Only a JSON true skips the question; the string "true" or the number 1 does not.
    entry.skip_confirmation = skip != element.end() && skip->is_boolean() && skip->get<bool>();
    destinations.push_back(std::move(entry));
  }
  return destinations;
}

DestinationVerdict decide_destination(std::span<const AllowedDestination> destinations, std::string_view url,
                                      std::string_view method) {
  auto target = check_macro_fetch_url(url);
  if (!target) return DestinationVerdict::Refused;
  return decide_target(destinations, *target, method);
}

FetchResult<std::string> AllowedDestinationFetch::get(std::string_view url) const {
  auto target = check_macro_fetch_url(url);
  if (!target) return std::unexpected(MacroFetchError::UrlRefused);
  // The user is asked about, and the fetch is given, the very URL that was matched.
  const std::string matched = macro_fetch_url_text(*target);
  switch (decide_target(destinations_, *target, "GET")) {
    case DestinationVerdict::Refused:
      return std::unexpected(MacroFetchError::UrlRefused);
    case DestinationVerdict::Ask:
      // Without an ask callback the answer counts as no, so a destination that asks is never
      // fetched unasked.
      if (!ask_ || !ask_(matched)) return std::unexpected(MacroFetchError::UrlRefused);
      break;
    case DestinationVerdict::Allowed:
      break;
  }
  return fetch_(matched);
}

}  // namespace rararodar
