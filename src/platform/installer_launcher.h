#pragma once

#include "platform/desktop_opener.h"

#include <filesystem>
#include <memory>

namespace rararodar {

// Hands a verified package to the system's package installer; the program does not wait for it.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  [[nodiscard]] virtual bool start_install(const std::filesystem::path& package) = 0;
  // Whether the package must stay on disk after a successful start (the installer reads it later).
  virtual bool keeps_staged_files() const = 0;
};

// Opens the package with the desktop's package installer, the path as one argument.
class DesktopPackageInstaller final : public InstallerLauncher {
 public:
  explicit DesktopPackageInstaller(std::unique_ptr<DesktopOpener> opener) : opener_(std::move(opener)) {}
  [[nodiscard]] bool start_install(const std::filesystem::path& package) override;
  bool keeps_staged_files() const override { return true; }

 private:
  std::unique_ptr<DesktopOpener> opener_;
};

std::unique_ptr<InstallerLauncher> desktop_package_installer();

}  // namespace rararodar
