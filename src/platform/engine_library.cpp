#include "platform/engine_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#ifndef RARARODAR_ENGINE_LIBRARY_DIR
#error "RARARODAR_ENGINE_LIBRARY_DIR names the folder the build puts the engine libraries in"
#endif

namespace rararodar {
namespace {

std::mutex& opened_mutex() {
  static std::mutex mutex;
  return mutex;
}

// File name to handle; a library that could not be opened is tried again on the next use.
std::map<std::string, void*, std::less<>>& opened() {
  static auto* handles = new std::map<std::string, void*, std::less<>>();
  return *handles;
}

// Beside the program, then where the installed layout puts them (lib/rararodar next to bin); only a program
// that is not installed looks in the build's folder, so an installed one never reaches into a source tree.
std::vector<std::string> engine_library_folders() {
  std::vector<std::string> folders;
  std::error_code error;
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error && executable.has_parent_path()) {
    folders.push_back(executable.parent_path().string());
    const auto installed = executable.parent_path().parent_path() / "lib" / "rararodar";
    if (std::filesystem::is_directory(installed, error)) {
      folders.push_back(installed.string());
      return folders;
    }
  }
  folders.emplace_back(RARARODAR_ENGINE_LIBRARY_DIR);
  return folders;
}

void* open_engine_library(std::string_view file_name) {
  for (const std::string& folder : engine_library_folders()) {
    const std::filesystem::path path = std::filesystem::path(folder) / file_name;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) continue;
    // Local symbols: the engine's own dependencies never stand in for the program's.
    if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return handle;
  }
  return nullptr;
}

}  // namespace

std::expected<void*, EngineLibraryError> engine_library_symbol(std::string_view file_name, const char* symbol) {
  void* handle = nullptr;
  {
    const std::lock_guard lock(opened_mutex());
    auto& handles = opened();
    if (auto found = handles.find(file_name); found != handles.end()) {
      handle = found->second;
    } else {
      handle = open_engine_library(file_name);
      if (handle != nullptr) handles.emplace(std::string(file_name), handle);
    }
  }
  if (handle == nullptr) return std::unexpected(EngineLibraryError::not_found);
  void* address = ::dlsym(handle, symbol);
  if (address == nullptr) return std::unexpected(EngineLibraryError::symbol_missing);
  return address;
}

}  // namespace rararodar
