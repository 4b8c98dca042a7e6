#pragma once

// Which settings file this run uses: the default one, or the same one spelled out with "--settings".

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "app/startup/startup_failure.h"

namespace rararodar {

struct SettingsPathChoice {
  std::filesystem::path path;
  bool from_switch = false;  // given with "--settings": such a file is never created
};

// True only for an absolute path without a ".." component, through no symbolic link, whose lexically
// normalised text (trailing separators dropped) equals the default's byte for byte: this file system is
// case-sensitive, so no case folding.
bool is_allowed_settings_path(const std::filesystem::path& path, const std::filesystem::path& default_path);

// `arguments` excludes the program path: none, or exactly "--settings" and a path.
[[nodiscard]] std::expected<SettingsPathChoice, StartupFailure> choose_settings_path(
    std::span<const std::string> arguments, const std::optional<std::filesystem::path>& default_path);

}  // namespace rararodar
