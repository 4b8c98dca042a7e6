#pragma once

// Small helpers shared by the tests that drive the real clipboard under Xvfb.

#include "platform/clipboard_system.h"

#include <chrono>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace rararodar::test {

inline std::string le_bytes(std::u16string_view units) {
  std::string out;
  for (char16_t unit : units) {
    out.push_back(static_cast<char>(unit & 0xFF));
    out.push_back(static_cast<char>(unit >> 8));
  }
  return out;
}

inline std::vector<std::byte> as_bytes(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  for (size_t i = 0; i < text.size(); ++i) bytes[i] = static_cast<std::byte>(text[i]);
  return bytes;
}

inline std::string as_string(const std::vector<std::byte>& bytes) {
  return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// Waits until the clipboard's number differs from `before`; false after `timeout`, generous for a loaded machine.
inline bool wait_for_change(ClipboardSystem& clipboard, std::uint32_t before,
                            std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (clipboard.sequence_number() == before) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

inline std::expected<std::string, ClipboardSystemError> read_once(ClipboardSystem& clipboard, ClipboardFormat format,
                                                                  std::uint64_t max_bytes = 96ull << 20) {
  if (auto opened = clipboard.open(); !opened) return std::unexpected(opened.error());
  auto bytes = clipboard.read_format(format, max_bytes);
  clipboard.close();
  if (!bytes) return std::unexpected(bytes.error());
  return as_string(*bytes);
}

}  // namespace rararodar::test
