#pragma once

#include <expected>
#include <string>

#include "platform/process_launch.h"

namespace rararodar {

// Opens a URL or a local file with the desktop's default application.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // `target` is passed as one argument to the opener; callers check it first.
  [[nodiscard]] virtual std::expected<void, LaunchError> open(const std::string& target) = 0;
};

// xdg-open, started by argument list.
class XdgOpener final : public DesktopOpener {
 public:
  explicit XdgOpener(std::string program = "xdg-open") : program_(std::move(program)) {}
  [[nodiscard]] std::expected<void, LaunchError> open(const std::string& target) override;

 private:
  std::string program_;
};

}  // namespace rararodar
