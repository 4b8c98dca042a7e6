#pragma once

// The registered formats of the clipboard: names that no predefined format stands for, numbered from
// FIRST_REGISTERED_CLIPBOARD_FORMAT in the order they were first seen. Any thread.

#include "platform/clipboard_system.h"

#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace rararodar {

class X11FormatRegistry {
 public:
  std::optional<std::string> name(ClipboardFormat format);
  // The number of `name`, given it the first time; Unavailable for an empty name, one with a NUL, or when
  // the numbers ran out.
  [[nodiscard]] std::expected<ClipboardFormat, ClipboardSystemError> register_name(std::string_view name);

 private:
  std::mutex mutex_;
  std::unordered_map<std::string, ClipboardFormat> numbers_;
  std::vector<std::string> names_;
};

}  // namespace rararodar
