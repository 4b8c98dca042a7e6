#pragma once

// The file operations of one script run in the main process: verified writes of the paths a script names,
// and the run's private clipboard image file, made once and removed with the service.

#include "common/file_descriptor.h"
#include "macro/channel/script_run_services.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace rararodar {

class LocalMacroFileService final : public MacroFileService {
 public:
  // `temporary_folder` is where the run's private image folder is made.
  explicit LocalMacroFileService(std::filesystem::path temporary_folder);
  ~LocalMacroFileService() override;
  LocalMacroFileService(const LocalMacroFileService&) = delete;
  LocalMacroFileService& operator=(const LocalMacroFileService&) = delete;

  [[nodiscard]] std::expected<void, MacroFileError> write_macro_file(std::string_view path,
                                                              std::span<const std::byte> bytes) override;
  [[nodiscard]] std::expected<std::string, MacroFileError> clipboard_image_file(const Bgra8Image& image) override;

 private:
  struct ImageFolder {
    FileDescriptor folder;
    std::filesystem::path path;
  };
  std::filesystem::path temporary_folder_;
  std::optional<ImageFolder> image_folder_;
};

// A service per run, with the image folder in the system's temporary folder.
[[nodiscard]] std::unique_ptr<MacroFileService> new_local_macro_file_service();

}  // namespace rararodar
