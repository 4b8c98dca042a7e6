#include "app/startup/command_line_answer.h"

#include "common/program_version.h"

namespace rararodar {

std::string usage_text(const std::optional<std::filesystem::path>& default_settings_path) {
  const std::string path =
      default_settings_path ? default_settings_path->string() : std::string("$XDG_DATA_HOME/Rararodar/settings.json");
  return "usage: rararodar [--settings " + path + "]\n       rararodar --help | --version\n" +
         "  --settings PATH  the settings file; only " + path + " is allowed\n" +
         "  --help           print this usage and end\n" +
         "  --version        print the program's version and end\n";
}

std::optional<std::string> command_line_answer(std::span<const std::string> arguments,
                                               const std::optional<std::filesystem::path>& default_settings_path) {
  if (arguments.size() != 1) return std::nullopt;
  if (arguments[0] == "--help") return usage_text(default_settings_path);
  if (arguments[0] == "--version") return "rararodar " + std::string(program_version()) + "\n";
  return std::nullopt;
}

}  // namespace rararodar
