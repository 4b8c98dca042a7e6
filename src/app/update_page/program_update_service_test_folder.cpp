#include "app/update_page/program_update_service.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "common/try.h"
#include "net/update_address.h"
#include "platform/installer_launcher.h"

namespace rararodar {
namespace {

// Answers each address with the file of the folder named like its last path segment: "autoupdate.xml"
// for the feed, the package's name for the package. The addresses are still checked against the hosts.
class FolderUpdateFetcher final : public UpdateResourceFetcher {
 public:
  explicit FolderUpdateFetcher(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::expected<Bytes, UpdateErrorKind> fetch_update_resource(std::string_view address, const HostAllowList& allow_list,
                                                              uint64_t body_limit,
                                                              const std::atomic<uint8_t>&) override {
    RARARODAR_TRY(allow_list_permits(allow_list, address));
    const std::string_view name = address.substr(address.rfind('/') + 1);
    std::ifstream file(folder_ / std::string(name), std::ios::binary);
    if (!file) return std::unexpected(UpdateErrorKind::RequestInvalid);
    std::string bytes((std::istreambuf_iterator<char>(file)), {});
    if (bytes.size() > body_limit) return std::unexpected(UpdateErrorKind::TooLarge);
    const auto* first = reinterpret_cast<const std::byte*>(bytes.data());
    return Bytes(first, first + bytes.size());
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace

std::expected<CreatedUpdateService, UpdateErrorKind> program_update_service() {
  const char* folder = std::getenv("RARARODAR_TEST_UPDATE_FOLDER");
  if (folder == nullptr || *folder != '/') return new_update_service();
  UpdateServiceParts parts;
  parts.fetcher = std::make_unique<FolderUpdateFetcher>(folder);
  parts.launcher = desktop_package_installer();
  return new_update_service(std::move(parts));
}

}  // namespace rararodar
