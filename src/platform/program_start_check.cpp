#include "platform/program_start_check.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "common/file_descriptor.h"

namespace rararodar {
namespace {

constexpr size_t kHeadBytes = 256;

std::string head_of(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return {};
  std::array<char, kHeadBytes> buffer{};
  const ssize_t got = ::pread(file.get(), buffer.data(), buffer.size(), 0);
  return got > 0 ? std::string(buffer.data(), static_cast<size_t>(got)) : std::string();
}

// As the permission bits say for this user; root passes when any execute bit is set.
bool executable_for(const struct stat& info, uid_t uid, gid_t gid) {
  if (uid == 0) return (info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
  const mode_t bit = info.st_uid == uid ? S_IXUSR : info.st_gid == gid ? S_IXGRP : S_IXOTH;
  return (info.st_mode & bit) != 0;
}

std::optional<int> execute_error(const std::string& path, uid_t uid, gid_t gid) {
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode)) return EACCES;
  if (uid == ::geteuid() && gid == ::getegid() && uid != 0) {
    if (::access(path.c_str(), X_OK) != 0) return errno;
    return std::nullopt;
  }
  if (!executable_for(info, uid, gid)) return EACCES;
  return std::nullopt;
}

// Class and machine of an ELF header; none for anything else.
std::optional<std::pair<char, uint16_t>> elf_kind(const std::string& head) {
  if (head.size() < sizeof(Elf64_Ehdr) || std::memcmp(head.data(), ELFMAG, SELFMAG) != 0) return std::nullopt;
  uint16_t machine = EM_NONE;
  std::memcpy(&machine, head.data() + offsetof(Elf64_Ehdr, e_machine), sizeof machine);
  return std::pair{head[EI_CLASS], machine};
}

}  // namespace

std::optional<ProgramStartProblem> program_start_problem(std::string_view path, uid_t uid, gid_t gid) {
  const std::string program(path);
  if (const auto error = execute_error(program, uid, gid)) return ProgramStartProblem{program, *error};
  const std::string head = head_of(program);
  if (head.starts_with("#!")) {
    const size_t line_end = head.find('\n');
    const std::string line = head.substr(2, line_end == std::string::npos ? std::string::npos : line_end - 2);
    const size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return ProgramStartProblem{program, ENOEXEC};
    const std::string interpreter = line.substr(start, line.find_first_of(" \t", start) - start);
    if (const auto error = execute_error(interpreter, uid, gid)) return ProgramStartProblem{interpreter, *error};
    return std::nullopt;
  }
  // A program of this word size built for another machine cannot run here; one of the other size may,
  // where the system carries its libraries.
  const auto kind = elf_kind(head);
  const auto own = elf_kind(head_of("/proc/self/exe"));
  if (kind && own && kind->first == own->first && kind->second != own->second) {
    return ProgramStartProblem{program, ENOEXEC};
  }
  // Anything else a shell would run as a script of its own.
  return std::nullopt;
}

std::string system_error_text(int error) { return std::generic_category().message(error); }

}  // namespace rararodar
