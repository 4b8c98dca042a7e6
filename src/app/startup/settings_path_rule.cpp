/*
 * Decides which settings file a run uses and words the refusal when the arguments or the path are
 * not accepted. choose_settings_path takes a candidate from the arguments, tests it with
 * is_allowed_settings_path and asks refusal_text for the reason only after that test failed. Both
 * compare through normalised_text, so the refusal judges a path by the same spelling rule as the
 * test did.
 */
#include "app/startup/settings_path_rule.h"

#include <algorithm>

#include "app/startup/command_line_answer.h"
#include "settings/settings_file.h"

namespace rararodar {

namespace {

// "/data//app/" becomes "/data/app/" and then "/data/app". The size check in the loop keeps the
// root "/" from turning into an empty text.
std::string normalised_text(const std::filesystem::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

// Must see the path as it was given: lexically_normal folds "/a/link/../b" into "/a/b" by text
// alone, while the file system would follow the link first and could end somewhere else.
bool has_parent_component(const std::filesystem::path& path) {
  return std::ranges::any_of(path, [](const std::filesystem::path& part) { return part == ".."; });
}

// Why the path is refused: another path than the default, or the default one through a link.
std::string refusal_text(const std::filesystem::path& path, const std::filesystem::path& default_path) {
  // A path that passes these three tests can only have been refused for a link, so the link is
  // looked up and named.
  if (path.is_absolute() && !has_parent_component(path) && normalised_text(path) == normalised_text(default_path)) {
    if (auto link = first_reparse_point(path)) {
      const std::string where = *link == default_path.parent_path() ? "the data folder is a symbolic link: "
                                                                     : "a symbolic link is on the settings path: ";
      return where + link->string() + "; the data folder and the folders above it must be real folders";
    }
  }
  return "the settings path is not allowed: " + path.string() + " (only " + default_path.string() + ")";
}

// The refused arguments and the usage the program accepts.
std::string refused_arguments_text(std::span<const std::string> arguments, const std::filesystem::path& default_path) {
  std::string given;
  for (const auto& argument : arguments) given += (given.empty() ? "" : " ") + argument;
  std::string usage = usage_text(default_path);
  usage.pop_back();  // the failure's line ends where it is printed
  return "these arguments are not accepted: " + given + "\n" + usage;
}

}  // namespace

bool is_allowed_settings_path(const std::filesystem::path& path, const std::filesystem::path& default_path) {
  if (!path.is_absolute() || has_parent_component(path)) return false;
  if (path_has_reparse_point(path)) return false;
  return normalised_text(path) == normalised_text(default_path);
}

std::expected<SettingsPathChoice, StartupFailure> choose_settings_path(
    std::span<const std::string> arguments, const std::optional<std::filesystem::path>& default_path) {
  // Comes first because every later branch dereferences default_path.
  if (!default_path) {
    return std::unexpected(startup_failure(
        "no data folder: set LOCALAPPDATA, XDG_DATA_HOME or HOME to an absolute folder"));
  }
  SettingsPathChoice choice;
  if (arguments.empty()) {
    choice.path = *default_path;
  } else if (arguments.size() == 2 && arguments[0] == "--settings") {
    choice.path = arguments[1];
    choice.from_switch = true;
  } else {
    return std::unexpected(startup_failure(refused_arguments_text(arguments, *default_path)));
  }
  // The default path is tested as well, so a link on it refuses even a start without arguments.
  if (!is_allowed_settings_path(choice.path, *default_path)) {
    return std::unexpected(startup_failure(refusal_text(choice.path, *default_path)));
  }
  // The same file; its plain spelling ("settings.json/" would not open).
  choice.path = *default_path;
  return choice;
}

}  // namespace rararodar
