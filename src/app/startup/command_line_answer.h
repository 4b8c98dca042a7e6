#pragma once

// The command lines that ask the program something instead of starting it: "--help" and "--version", each alone.

#include <filesystem>
#include <optional>
#include <span>
#include <string>

namespace rararodar {

// The usage the program accepts, naming the one settings file "--settings" may give; without a known default,
// the place it would be.
[[nodiscard]] std::string usage_text(const std::optional<std::filesystem::path>& default_settings_path);

// What "--help" (the usage) or "--version" (the name and version) prints on standard output before the program
// ends with status 0; nothing for every other command line. `arguments` excludes the program path.
[[nodiscard]] std::optional<std::string> command_line_answer(
    std::span<const std::string> arguments, const std::optional<std::filesystem::path>& default_settings_path);

}  // namespace rararodar
