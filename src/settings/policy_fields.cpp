/*
 * Turns one JSON policy entry into a flat row of display fields. An entry that is not an object
 * gives nothing; inside an object, each missing or mistyped member falls back to a default, so one
 * odd value does not lose the row. The small readers share one lookup that leaves the JSON
 * unchanged.
 */
#include "settings/policy_fields.h"

#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

namespace {

// Returns a pointer into `object`, or null when the key is absent. It is valid only while `object`
// lives and is not modified.
const nlohmann::json* member(const nlohmann::json& object, const char* key) {
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::string string_or_empty(const nlohmann::json& object, const char* key) {
  const nlohmann::json* value = member(object, key);
  return value != nullptr && value->is_string() ? value->get<std::string>() : std::string();
}

bool flag_or(const nlohmann::json& object, const char* key, bool fallback) {
  const nlohmann::json* value = member(object, key);
  return value != nullptr && value->is_boolean() ? value->get<bool>() : fallback;
}

// Text that is not valid UTF-8 counts as blank too, and is rejected before trimming.
bool is_blank(const std::string& text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

// A missing, non-string or blank "UrlPattern" gives way to "HostPattern". A usable one is returned
// untrimmed.
std::string url_pattern_of(const nlohmann::json& object) {
  const nlohmann::json* url = member(object, "UrlPattern");
  if (url != nullptr && url->is_string() && !is_blank(url->get<std::string>())) return url->get<std::string>();
  return string_or_empty(object, "HostPattern");
}

std::string allowed_methods_of(const nlohmann::json& object) {
  const nlohmann::json* methods = member(object, "AllowedMethods");
  // Only a missing or non-array value means "GET". An array without strings gives empty text
  // instead.
  if (methods == nullptr || !methods->is_array()) return "GET";
  std::string joined;
  bool first = true;
  for (const auto& method : *methods) {
    // Non-strings leave no gap: ["GET", 5, "POST"] becomes "GET, POST".
    if (!method.is_string()) continue;
    if (!first) joined += ", ";
    joined += method.get<std::string>();
    // A flag, not a test for empty `joined`, so an empty first string still gets its separator:
    // ["", "GET"] gives ", GET".
    first = false;
  }
  return joined;
}

}  // namespace

std::optional<CommandPolicyFields> command_policy_fields(const nlohmann::json& element) {
  if (!element.is_object()) return std::nullopt;
  // Filled by position. The first two members are both strings, so swapping them would still
  // compile.
  return CommandPolicyFields{string_or_empty(element, "Executable"), string_or_empty(element, "Name"),
                          flag_or(element, "SkipConfirmation", false)};
}

std::optional<NetworkPolicyFields> network_policy_fields(const nlohmann::json& element) {
  if (!element.is_object()) return std::nullopt;
  // Also positional, with three strings in a row that must follow the member order of the struct.
  return NetworkPolicyFields{allowed_methods_of(element), string_or_empty(element, "Name"), url_pattern_of(element),
                          flag_or(element, "SkipConfirmation", false)};
}

}  // namespace rararodar
