#include "platform/program_places.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

void make_program(const fs::path& path, fs::perms mode = fs::perms(0755)) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, mode);
}

// As a shell looks a command up: the first folder holding an executable file of that name, absolute folders
// only, and never for a name that has a folder of its own.
TEST(ProgramLookUp, ABareNameIsFoundInTheFirstSearchFolderThatHoldsItAsAProgram) {
  test::TempFolder folder("search");
  const auto plain = folder.path() / "plain";
  const auto programs = folder.path() / "programs";
  fs::create_directories(plain / "tool");  // a folder of that name is no program
  std::ofstream(plain / "data") << "not executable";
  make_program(programs / "tool");
  make_program(programs / "data");
  const std::string both = plain.string() + ":" + programs.string() + "/";
  const struct {
    std::string name;
    std::string search_path;
    std::optional<std::string> found;
  } cases[] = {
      {"tool", both, (programs / "tool").string()},
      {"data", both, (programs / "data").string()},  // the first one cannot be run
      {"tool", "/nonexistent::" + programs.string(), (programs / "tool").string()},
      {"tool", plain.string(), std::nullopt},
      {"tool", "", std::nullopt},
      // Relative folders are never searched, though this one leads from here to the program.
      {"tool", fs::relative(programs).string(), std::nullopt},
      {"programs/tool", folder.path().string(), std::nullopt},
      {"", programs.string(), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto lookup = look_up_program(c.name, c.search_path, ::geteuid());
    EXPECT_EQ(lookup.program, c.found) << c.name << " in " << c.search_path;
    EXPECT_FALSE(lookup.refused) << c.name << " in " << c.search_path;
  }
}

// A folder or file others could change never supplies the program: a safe later folder does, and with none
// the look-up names the first place it passed over and why.
TEST(ProgramLookUp, PlacesOthersCouldChangeArePassedOverAndTheFirstIsNamed) {
  test::TempFolder folder("unsafe-search");
  const uid_t me = ::geteuid();
  const auto open_folder = folder.path() / "open";
  const auto safe = folder.path() / "safe";
  const auto open_file = folder.path() / "open-file";
  const auto under_open = folder.path() / "parent" / "bin";
  make_program(open_folder / "tool");
  fs::permissions(open_folder, fs::perms(0777));
  make_program(safe / "tool");
  make_program(open_file / "tool", fs::perms(0757));
  make_program(under_open / "tool");
  fs::permissions(folder.path() / "parent", fs::perms(0777));  // no sticky bit: bin could be swapped
  const struct {
    std::string search_path;
    std::optional<std::string> found;
    std::optional<RefusedProgramPlace> refused;
  } cases[] = {
      {open_folder.string() + ":" + safe.string(), (safe / "tool").string(), std::nullopt},
      {open_folder.string(), std::nullopt,
       RefusedProgramPlace{open_folder.string(), ProgramPlaceFault::FolderWritableByOthers}},
      {open_file.string() + ":" + open_folder.string(), std::nullopt,
       RefusedProgramPlace{(open_file / "tool").string(), ProgramPlaceFault::FileWritableByOthers}},
      {under_open.string(), std::nullopt,
       RefusedProgramPlace{(folder.path() / "parent").string(), ProgramPlaceFault::FolderWritableByOthers}},
  };
  for (const auto& c : cases) {
    const auto lookup = look_up_program("tool", c.search_path, me);
    EXPECT_EQ(lookup.program, c.found) << c.search_path;
    ASSERT_EQ(lookup.refused.has_value(), c.refused.has_value()) << c.search_path;
    if (c.refused) {
      EXPECT_EQ(lookup.refused->path, c.refused->path);
      EXPECT_EQ(lookup.refused->fault, c.refused->fault) << c.search_path;
    }
  }
  // The system's shared temporary folder above ours is open to all, but sticky: ours stays ours.
  EXPECT_FALSE(folder_fault(safe.string(), me));
}

TEST(ProgramLookUp, AFolderOrFileOfAnotherUserIsPassedOver) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  test::TempFolder folder("foreign-search");
  const auto theirs = folder.path() / "theirs";
  const auto their_file = folder.path() / "their-file";
  make_program(theirs / "tool");
  make_program(their_file / "tool");
  ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::chown((their_file / "tool").c_str(), 65534, 65534), 0);
  const auto folder_lookup = look_up_program("tool", theirs.string(), 0);
  ASSERT_TRUE(folder_lookup.refused);
  EXPECT_EQ(folder_lookup.refused->path, theirs.string());
  EXPECT_EQ(folder_lookup.refused->fault, ProgramPlaceFault::FolderOfAnotherUser);
  const auto file_lookup = look_up_program("tool", their_file.string(), 0);
  EXPECT_FALSE(file_lookup.program);
  ASSERT_TRUE(file_lookup.refused);
  EXPECT_EQ(file_lookup.refused->fault, ProgramPlaceFault::FileOfAnotherUser);
  // The same places are the user's own for the user they belong to.
  EXPECT_EQ(look_up_program("tool", their_file.string(), 65534).program, (their_file / "tool").string());
}

// The way to a path is closed at the first folder the user may not search, by owner, group or other bits.
TEST(ProgramPlaces, TheFirstFolderAUserCannotEnterIsFound) {
  test::TempFolder folder("closed");
  const auto root = folder.path();
  fs::create_directories(root / "open" / "inner");
  fs::create_directories(root / "closed" / "inner");
  fs::create_directories(root / "group");
  fs::permissions(root, fs::perms(0711));
  fs::permissions(root / "closed", fs::perms(0700));
  fs::permissions(root / "group", fs::perms(0710));
  const uid_t owner = ::geteuid();
  const gid_t group = ::getegid();
  const uid_t stranger = owner + 1000;
  const gid_t other_group = group + 1000;
  const struct {
    fs::path path;
    uid_t uid;
    gid_t gid;
    std::optional<std::string> closed;
  } cases[] = {
      {root / "open" / "inner" / "file", stranger, other_group, std::nullopt},
      {root / "closed" / "inner" / "file", stranger, other_group, (root / "closed").string()},
      {root / "closed" / "inner" / "file", owner, other_group, std::nullopt},
      {root / "group" / "file", stranger, group, std::nullopt},
      {root / "group" / "file", stranger, other_group, (root / "group").string()},
      // A folder that is not there is the path's own fault, not a closed way.
      {root / "nothing" / "file", stranger, other_group, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(first_folder_closed_to(c.path.string(), c.uid, c.gid), c.closed) << c.path << " for " << c.uid;
  }
}

}  // namespace
}  // namespace rararodar
