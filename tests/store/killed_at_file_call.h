#pragma once

// Runs a change of the store's files in a forked child that is killed (SIGKILL) just before its Nth call that
// changes a file's name, link or bytes on disk (rename, renameat2, link, unlink, remove, fsync, fdatasync,
// ftruncate): the folder is left as a kill at that step of that write leaves it. The test program that uses it
// takes those calls in for itself (killed_at_file_call.cpp).

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace rararodar::test {

struct KilledChange {
  bool killed = false;              // the child died at the chosen call
  std::optional<std::string> told;  // what the child wrote back when its change ended unkilled
};

// `change` runs in the child and gives what it tells the parent; it is killed before file call `kill_at`
// (from 1). A child that fails otherwise (crashes, exits without telling) is neither killed nor told.
KilledChange run_killed_at_file_call(size_t kill_at, const std::function<std::string()>& change);

}  // namespace rararodar::test
