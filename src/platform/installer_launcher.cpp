#include "platform/installer_launcher.h"

namespace rararodar {

bool DesktopPackageInstaller::start_install(const std::filesystem::path& package) {
  // Only an absolute path: a relative one could be read by the opener as something else.
  if (!package.is_absolute()) return false;
  return opener_->open(package.string()).has_value();
}

std::unique_ptr<InstallerLauncher> desktop_package_installer() {
  return std::make_unique<DesktopPackageInstaller>(std::make_unique<XdgOpener>());
}

}  // namespace rararodar
