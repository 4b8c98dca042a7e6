/*
 * Walks folders from the root down to judge who could change what lies at the end of a path, or
 * whether a user may get there. The look-up tries each absolute folder of the search path for a
 * runnable file, puts the folder's chain through folder_fault and then checks the file's own owner
 * and mode. The first candidate that clears both wins.
 */
#include "platform/program_places.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

namespace rararodar {
namespace {

bool owned_by_user_or_root(const struct stat& info, uid_t user) { return info.st_uid == user || info.st_uid == 0; }

// "/a/b/c" gives "/", "/a", "/a/b", "/a/b/c".
std::vector<std::string> folders_from_root(const std::filesystem::path& path) {
  std::vector<std::string> folders;
  std::filesystem::path walked;
  for (const auto& part : path) {
    walked /= part;
    folders.push_back(walked.string());
  }
  return folders;
}

std::optional<ProgramPlaceFault> file_fault(const struct stat& info, uid_t user) {
  if (!owned_by_user_or_root(info, user)) return ProgramPlaceFault::FileOfAnotherUser;
  if ((info.st_mode & S_IWOTH) != 0) return ProgramPlaceFault::FileWritableByOthers;
  return std::nullopt;
}

}  // namespace

std::optional<RefusedProgramPlace> folder_fault(const std::string& folder, uid_t user) {
  std::error_code error;
  // Links are resolved first, so the real folders are judged: if /opt/bin links to /srv/tools, the
  // chain is /, /srv, /srv/tools.
  const auto real = std::filesystem::canonical(folder, error);
  if (error) return std::nullopt;
  const auto chain = folders_from_root(real);
  for (size_t i = 0; i < chain.size(); ++i) {
    struct stat info{};
    if (::stat(chain[i].c_str(), &info) != 0) return std::nullopt;
    // With /tmp at mode 1777, the folder /tmp/tools is not refused on account of /tmp, but /tmp
    // itself as the folder searched is.
    const bool last = i + 1 == chain.size();
    if (!owned_by_user_or_root(info, user)) return RefusedProgramPlace{chain[i], ProgramPlaceFault::FolderOfAnotherUser};
    // Above the folder the sticky bit keeps others from renaming what is not theirs; in the folder itself
    // they could still add the name looked up.
    if ((info.st_mode & S_IWOTH) != 0 && (last || (info.st_mode & S_ISVTX) == 0)) {
      return RefusedProgramPlace{chain[i], ProgramPlaceFault::FolderWritableByOthers};
    }
  }
  return std::nullopt;
}

SearchPathLookup look_up_program(std::string_view name, std::string_view search_path, uid_t user) {
  SearchPathLookup lookup;
  if (name.empty() || name.find('/') != std::string_view::npos || name.find('\0') != std::string_view::npos ||
      name == "." || name == "..") {
    return lookup;
  }
  size_t start = 0;
  // The comparison includes the size so that an empty last piece is visited too: "/bin:" has 5
  // characters, start reaches 5, and the empty piece is skipped as not absolute.
  while (start <= search_path.size()) {
    size_t end = search_path.find(':', start);
    if (end == std::string_view::npos) end = search_path.size();
    const std::string_view folder = search_path.substr(start, end - start);
    start = end + 1;
    if (!folder.starts_with('/')) continue;  // the current folder never supplies a program
    std::string candidate(folder);
    if (!candidate.ends_with('/')) candidate.push_back('/');
    candidate += name;
    struct stat info{};
    if (::stat(candidate.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || ::access(candidate.c_str(), X_OK) != 0) {
      continue;
    }
    std::optional<RefusedProgramPlace> refused = folder_fault(std::string(folder), user);
    if (!refused) {
      if (const auto fault = file_fault(info, user)) refused = RefusedProgramPlace{candidate, *fault};
    }
    if (!refused) {
      lookup.program = std::move(candidate);
      lookup.refused.reset();
      return lookup;
    }
    // Later refusals do not replace the first; a sound match further on clears it.
    if (!lookup.refused) lookup.refused = std::move(refused);
  }
  return lookup;
}

std::optional<std::string> first_folder_closed_to(std::string_view path, uid_t uid, gid_t gid) {
  const std::filesystem::path whole{std::string(path)};
  for (const auto& folder : folders_from_root(whole.lexically_normal().parent_path())) {
    struct stat info{};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    // One class alone decides, as in the kernel: a folder of uid 1000 with mode 0077 is closed to
    // uid 1000, although group and others may enter.
    const mode_t bit = info.st_uid == uid ? S_IXUSR : info.st_gid == gid ? S_IXGRP : S_IXOTH;
    if ((info.st_mode & bit) == 0) return folder;
  }
  return std::nullopt;
}

}  // namespace rararodar
