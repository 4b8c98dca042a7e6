/*
 * Turns settings texts into the plain numbers the running program keeps; a text it does not know
 * gets a fallback value, not an error.
 */
#include "app/startup/shared_settings_values.h"

#include <algorithm>
#include <charconv>

namespace rararodar {

uint64_t history_limit_from_text(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  // Only one sign was removed, so "++5" still holds a "+" and gives 100, while "+0" goes on and
  // means no limit.
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return kDefaultHistoryLimit;
  }
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return kDefaultHistoryLimit;
  return value == 0 ? kNoHistoryLimit : value;
}

uint8_t theme_mode_code(std::string_view text) {
  if (text == "Dark") return 2;
  if (text == "Light") return 1;
  return 0;
}

}  // namespace rararodar
