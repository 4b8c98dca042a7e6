#pragma once

// Checks of where a program lives before one is started: whether a folder or file is the user's own to
// trust (nobody else can put a program there or change it), and whether the user a run is started as can
// get to a path at all.

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

enum class ProgramPlaceFault {
  FolderWritableByOthers,  // the folder, or a folder above it without the sticky bit, lets others write
  FolderOfAnotherUser,     // the folder or one above it belongs to neither the user nor root
  FileWritableByOthers,
  FileOfAnotherUser,
};

struct RefusedProgramPlace {
  std::string path;  // the folder or the file at fault
  ProgramPlaceFault fault;
};

// Where a program named without a folder comes from: the first regular, executable file of that name in
// the absolute folders of `search_path` (":"-separated, as PATH) whose folder and file only `user` or root
// can change. Folders and files that others could change are passed over; when nothing is found, `refused`
// names the first of them that held the name.
struct SearchPathLookup {
  std::optional<std::string> program;
  std::optional<RefusedProgramPlace> refused;
};
[[nodiscard]] SearchPathLookup look_up_program(std::string_view name, std::string_view search_path, uid_t user);

// The fault of `folder` (links followed) for `user`, checked from the root down; none when it is sound or
// cannot be read (the look-up then finds nothing there).
[[nodiscard]] std::optional<RefusedProgramPlace> folder_fault(const std::string& folder, uid_t user);

// The first folder on the way to `path` (the path itself excluded) that `uid`/`gid` may not search; none
// when every folder lets the user through or one is missing (the path's own fault, left to the program).
// Only the permission bits count: no capabilities, no ACLs.
[[nodiscard]] std::optional<std::string> first_folder_closed_to(std::string_view path, uid_t uid, gid_t gid);

}  // namespace rararodar
