#include "resident/autostart_entry.h"

#include "common/try.h"
#include "common/utf.h"

#include <cerrno>
#include <system_error>

namespace rararodar {

namespace {

constexpr size_t kMaxEntryBytes = 64 * 1024;
constexpr std::string_view kExecKey = "Exec=";

bool has_control_character(std::string_view text) {
  for (unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// A value of the desktop entry "string" type: the backslash is itself escaped before any quoting rule
// applies, so every backslash of the command is written twice.
std::string escape_string_value(std::string_view value) {
  std::string out;
  for (char c : value) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::optional<std::string> unescape_string_value(std::string_view value) {
  std::string out;
  for (size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      out += value[i];
      continue;
    }
    if (++i == value.size()) return std::nullopt;
    switch (value[i]) {
      case '\\': out += '\\'; break;
      case 's': out += ' '; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> autostart_command_for(const std::filesystem::path& executable) {
  const std::string path = executable.string();
  if (!executable.is_absolute() || has_control_character(path) || !is_valid_utf8(path)) return std::nullopt;
  std::string command = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') command += '\\';
    // A field code starts with "%" even inside quotes.
    if (c == '%') command += '%';
    command += c;
  }
  command += '"';
  return command;
}

std::optional<std::filesystem::path> autostart_program_of(std::string_view command) {
  if (command.size() < 2 || command.front() != '"' || command.back() != '"') return std::nullopt;
  const std::string_view quoted = command.substr(1, command.size() - 2);
  std::string path;
  for (size_t i = 0; i < quoted.size(); ++i) {
    char c = quoted[i];
    if (c == '\\' || c == '%') {
      if (++i == quoted.size()) return std::nullopt;
      if (c == '%' && quoted[i] != '%') return std::nullopt;
      c = quoted[i];
    } else if (c == '"' || c == '`' || c == '$') {
      return std::nullopt;
    }
    path += c;
  }
  if (!std::filesystem::path(path).is_absolute()) return std::nullopt;
  return std::filesystem::path(path);
}

std::expected<bool, AutoStartError> repair_stale_autostart(AutoStartPort& port, bool auto_start,
                                                           const std::string& command) {
  if (!auto_start) return false;
  auto stored = RARARODAR_TRY(port.read_autostart());
  if (!stored || *stored == command) return false;
  const auto program = autostart_program_of(*stored);
  if (!program) return false;
  std::error_code error;
  if (std::filesystem::exists(*program, error) || error) return false;
  if (!port.write_autostart(command)) return std::unexpected(AutoStartError::WriteFailed);
  return true;
}

std::optional<std::filesystem::path> autostart_entry_path(const char* xdg_config_home, const char* home) {
  std::filesystem::path base;
  if (xdg_config_home && std::filesystem::path(xdg_config_home).is_absolute()) {
    base = xdg_config_home;
  } else if (home && std::filesystem::path(home).is_absolute()) {
    base = std::filesystem::path(home) / ".config";
  } else {
    return std::nullopt;
  }
  return base / "autostart" / "rararodar.desktop";
}

std::string render_autostart_entry(std::string_view command) {
  std::string entry = "[Desktop Entry]\nType=Application\nName=Rararodar\n";
  entry += kExecKey;
  entry += escape_string_value(command);
  // A session skips the entry once its program is gone (the package removed, the clone deleted) instead of
  // failing to run it at every login.
  if (const auto program = autostart_program_of(command)) entry += "\nTryExec=" + escape_string_value(program->string());
  entry += "\nTerminal=false\n";
  return entry;
}

std::optional<std::string> autostart_command_of(std::string_view entry) {
  if (!is_valid_utf8(entry)) return std::nullopt;
  std::optional<std::string> command;
  size_t start = 0;
  while (start < entry.size()) {
    size_t end = entry.find('\n', start);
    if (end == std::string_view::npos) end = entry.size();
    std::string_view line = entry.substr(start, end - start);
    start = end + 1;
    if (!line.starts_with(kExecKey)) continue;
    if (command) return std::nullopt;  // two Exec lines: not ours
    command = unescape_string_value(line.substr(kExecKey.size()));
    if (!command || command->empty()) return std::nullopt;
  }
  return command;
}

std::expected<std::optional<std::string>, AutoStartError> DesktopAutoStartEntry::read_autostart() {
  auto bytes = read_file_bounded(path_, kMaxEntryBytes);
  if (!bytes) {
    if (bytes.error() == ReadFileError::NotFound) return std::optional<std::string>();
    return std::unexpected(AutoStartError::Unreadable);
  }
  auto command = autostart_command_of(*bytes);
  if (!command) return std::unexpected(AutoStartError::Unreadable);
  return command;
}

std::expected<void, AutoStartError> DesktopAutoStartEntry::write_autostart(const std::optional<std::string>& command) {
  if (!command) {
    std::error_code error;
    std::filesystem::remove(path_, error);
    if (error) return std::unexpected(AutoStartError::WriteFailed);
    return {};
  }
  if (command->empty() || has_control_character(*command)) return std::unexpected(AutoStartError::WriteFailed);
  if (!write_file_atomically(path_, render_autostart_entry(*command))) return std::unexpected(AutoStartError::WriteFailed);
  return {};
}

}  // namespace rararodar
