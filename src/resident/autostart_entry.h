#pragma once

// Starting with the desktop session: one desktop entry in the user's autostart folder whose Exec line runs
// this program without arguments.

#include "common/atomic_file.h"

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

enum class AutoStartError : uint8_t {
  Unreadable,   // the file exists but cannot be read, or it is not an entry this program wrote
  WriteFailed,  // writing or deleting failed
};

class AutoStartPort {
 public:
  virtual ~AutoStartPort() = default;
  // The stored command; nothing when the entry does not exist.
  [[nodiscard]] virtual std::expected<std::optional<std::string>, AutoStartError> read_autostart() = 0;
  // Writes the entry with `command`, or deletes it for nothing (deleting an absent entry succeeds).
  [[nodiscard]] virtual std::expected<void, AutoStartError> write_autostart(const std::optional<std::string>& command) = 0;
};

// The Exec command for `executable`: its path in double quotes, quoted so that no character of the path can
// change the command. Nothing for a relative path or one holding a control character.
std::optional<std::string> autostart_command_for(const std::filesystem::path& executable);

// "$XDG_CONFIG_HOME/autostart/rararodar.desktop" when that variable holds an absolute path, else under
// "$HOME/.config"; nothing without either.
std::optional<std::filesystem::path> autostart_entry_path(const char* xdg_config_home, const char* home);

// The whole desktop entry for `command` (with TryExec naming its program), and the command back from such an
// entry.
std::string render_autostart_entry(std::string_view command);
std::optional<std::string> autostart_command_of(std::string_view entry);

// The program an auto-start command runs: the path between the quotes of `autostart_command_for`. Nothing
// for a command of another form.
std::optional<std::filesystem::path> autostart_program_of(std::string_view command);

// With AutoStart on, an entry whose program no longer exists (the folder it ran from was moved or deleted)
// is written again with `command`, so the next login starts this program. True when it was rewritten; an
// absent entry, one of another form and one whose program exists stay as they are.
[[nodiscard]] std::expected<bool, AutoStartError> repair_stale_autostart(AutoStartPort& port, bool auto_start,
                                                           const std::string& command);

class DesktopAutoStartEntry final : public AutoStartPort {
 public:
  explicit DesktopAutoStartEntry(std::filesystem::path path) : path_(std::move(path)) {}
  [[nodiscard]] std::expected<std::optional<std::string>, AutoStartError> read_autostart() override;
  [[nodiscard]] std::expected<void, AutoStartError> write_autostart(const std::optional<std::string>& command) override;

 private:
  std::filesystem::path path_;
};

}  // namespace rararodar
