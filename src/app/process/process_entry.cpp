#include "app/process/process_entry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <system_error>

#include "common/ascii.h"
#include "common/utf.h"

namespace rararodar {

namespace {

bool is_parent_process_id(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) return false;
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= 1 && value <= 0xFFFF'FFFFull;
}

bool is_launch_id(std::string_view text) {
  return text.size() == 64 && std::ranges::all_of(text, [](char c) { return is_hex_digit(c); });
}

}  // namespace

ProcessMode choose_process_mode(std::span<const std::string> arguments) {
  if (!std::ranges::all_of(arguments, [](const std::string& a) { return is_valid_utf8(a); })) {
    return ProcessMode::resident_ui;
  }
  if (arguments.size() >= 2 && arguments[1] == kMacroScriptWorkerSwitch) return ProcessMode::macro_script_worker;
  if (arguments.size() == 2 && arguments[1] == kMacroBrokerSwitch) return ProcessMode::macro_broker;
  return ProcessMode::resident_ui;
}

bool is_well_formed_script_worker_list(std::span<const std::string> arguments) {
  return arguments.size() == 5 && arguments[1] == kMacroScriptWorkerSwitch && is_parent_process_id(arguments[3]) &&
         is_launch_id(arguments[4]);
}

std::optional<std::string> executable_path_text(const std::filesystem::path& path) {
  if (!path.is_absolute()) return std::nullopt;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  if (::access(path.c_str(), X_OK) != 0) return std::nullopt;
  return path.string();
}

std::optional<std::filesystem::path> current_executable_path() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::nullopt;
  return path;
}

}  // namespace rararodar
