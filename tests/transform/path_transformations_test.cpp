#include "transform/path_transformations.h"
#include "transform/test_images.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace rararodar {
namespace {

TransformationError rejected(const char* code) { return TransformationError::rejected(code); }

TEST(FileNameOfPath, TakesTheTextAfterTheLastSeparator) {
  EXPECT_EQ(file_name_of_path("C:\\dir\\file.txt"), "file.txt");
  EXPECT_EQ(file_name_of_path("/home/u/notes.md"), "notes.md");
  // With mixed separators the last one of either kind wins, so a/b\c gives c. Text without a
  // separator, such as C:, is returned whole.
  EXPECT_EQ(file_name_of_path("a/b\\c"), "c");
  EXPECT_EQ(file_name_of_path("C:"), "C:");
  EXPECT_EQ(file_name_of_path("C:\\dir\\"), std::unexpected(rejected("empty_file_name")));
  EXPECT_EQ(file_name_of_path(""), std::unexpected(rejected("empty_file_name")));
  EXPECT_EQ(file_name_of_path("/tmp/\xff"), std::unexpected(rejected("invalid_path_encoding")));
}

TEST(ExtensionOfPath, KeepsTheDotAndTheCase) {
  EXPECT_EQ(extension_of_path("C:\\docs\\report.final.PDF"), ".PDF");
  // A dot at the start of the name counts, so .gitignore is its own extension. A final dot with
  // nothing after it does not, nor does a dot in a folder name.
  EXPECT_EQ(extension_of_path("/repo/.gitignore"), ".gitignore");
  EXPECT_EQ(extension_of_path("C:\\a\\file."), std::nullopt);
  EXPECT_EQ(extension_of_path("C:\\dir.d\\file"), std::nullopt);
  EXPECT_EQ(extension_of_path("/dir.d/file"), std::nullopt);
  EXPECT_EQ(extension_of_path("/x/\xc3.txt"), std::nullopt);
}

TEST(FirstPathExtension, TakesTheFirstPathThatHasOne) {
  // README has no extension and is passed over, so the second path decides; of tar.gz only the
  // last part counts.
  const std::vector<std::string> paths = {"C:\\a\\README", "C:\\b\\x.tar.gz", "C:\\c\\y.txt"};
  EXPECT_EQ(first_path_extension(paths), ".gz");
  const std::vector<std::string> none = {"C:\\a\\file.", "C:\\dir.d\\file"};
  EXPECT_EQ(first_path_extension(none), std::unexpected(rejected("path_has_no_extension")));
}

TEST(QuotePath, UsesDoubleQuotesWhenNothingInsideIsSpecialToAShell) {
  EXPECT_EQ(quote_path("/home/u/Program Files/x"), "\"/home/u/Program Files/x\"");
  EXPECT_EQ(quote_path("/tmp/it's here"), "\"/tmp/it's here\"");
  EXPECT_EQ(quote_path(""), std::unexpected(rejected("empty_file_path")));
  EXPECT_EQ(quote_path("\xed\xa0\x80"), std::unexpected(rejected("invalid_path_encoding")));
}

TEST(QuotePath, UsesSingleQuotesForShellSpecialCharacters) {
  EXPECT_EQ(quote_path("C:\\Program Files\\x"), "'C:\\Program Files\\x'");
  EXPECT_EQ(quote_path("/tmp/$(id)"), "'/tmp/$(id)'");
  EXPECT_EQ(quote_path("/tmp/a\"b"), "'/tmp/a\"b'");
  // A single quote cannot stand inside single quotes, so it becomes '\'': close the quotes, add an
  // escaped quote, open them again.
  EXPECT_EQ(quote_path("/tmp/`id`/it's"), "'/tmp/`id`/it'\\''s'");
}

// Runs `sh -c command` directly (no outer shell), as a script does with sh -c "ls $quoted".
int run_sh(const std::string& command) {
  // The null pointer ends the argument list. A failed start, a failed wait and death by a signal
  // all come back as -1, which no exit code can equal.
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, "sh", nullptr, nullptr, const_cast<char* const*>(argv), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The quoted text, pasted into a shell command line, names the file and runs nothing.
TEST(QuotePath, QuotedPathsRunNothingInAShell) {
  const test::TempFolder scratch("quote-path-shell");
  const std::filesystem::path& folder = scratch.path();
  const std::vector<std::string> names = {"$(touch x)", "`touch x`",       "a\"$(touch x)\"b", "it's $(touch x)",
                                          "b\\\"$(touch x)", "plain name", "trailing\\"};
  for (const std::string& name : names) {
    // The folder really exists under the awkward name, so ls succeeds only if the shell turns the
    // quoted text back into exactly that name.
    const std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path);
    auto quoted = quote_path(path.string());
    ASSERT_TRUE(quoted.has_value()) << name;
    // The cd matters: were touch x to run, its file would appear in the scratch folder, where the
    // check below looks for it.
    const std::string command = "cd '" + folder.string() + "' && ls -d " + *quoted + " >/dev/null";
    EXPECT_EQ(run_sh(command), 0) << name << " quoted as " << *quoted;
    EXPECT_FALSE(std::filesystem::exists(folder / "x")) << name << " quoted as " << *quoted;
    std::filesystem::remove_all(path);
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace rararodar
