/*
 * Follows a preview from HTML text to a private file handed to the desktop opener.
 * HtmlPreviewState carries the folder, the files written and the numbering from one call to the
 * next, so calls on one state share a folder. The tests pass their own runtime and temporary
 * folders inside a scratch folder and check names, permission bits, contents and what the opener
 * was given.
 */
#include "transform/html_preview_opener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "transform/fake_desktop.h"
#include "transform/test_images.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::RecordingOpener;

class HtmlPreviewOpener : public testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("html-preview");
    root_ = folder_->path();
    fs::create_directories(root_ / "runtime");
    fs::create_directories(root_ / "tmp");
    // Replaces the mode the umask left, so the runtime folder is 0700 in each run.
    fs::permissions(root_ / "runtime", fs::perms::owner_all);
  }
  void TearDown() override { folder_.reset(); }
  std::optional<test::TempFolder> folder_;
  fs::path root_;
};

// Uses lstat so that a link reports its own mode, not its target's. The mask drops the file type
// and keeps the permission, set-id and sticky bits.
mode_t mode_of(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(::lstat(path.c_str(), &status), 0) << path;
  return status.st_mode & 07777;
}

TEST(BuildHtmlPreviewPage, FramesTheDocumentInASandbox) {
  // Inside the double-quoted srcdoc the quote and the ampersand are escaped, while angle brackets
  // may stay. An unescaped quote would end the attribute and spill the document into the outer
  // page, outside the sandbox.
  EXPECT_EQ(build_html_preview_page("<p title=\"a&b\">x</p>"),
            "<!doctype html><meta charset=\"utf-8\"><meta http-equiv=\"Content-Security-Policy\" "
            "content=\"default-src 'none'; img-src data:; style-src 'unsafe-inline'\"><style>html,body,iframe{box-"
            "sizing:border-box;width:100%;height:100%;margin:0;border:0}</style><iframe sandbox "
            "srcdoc=\"<p title=&quot;a&amp;b&quot;>x</p>\"></iframe>");
}

TEST_F(HtmlPreviewOpener, WritesPrivateNumberedFilesInTheRuntimeFolder) {
  HtmlPreviewState state;
  RecordingOpener opener;
  ASSERT_TRUE(open_html_preview_in(state, "<b>one</b>", opener, root_ / "runtime", root_ / "tmp"));
  ASSERT_TRUE(open_html_preview_in(state, "<b>two</b>", opener, root_ / "runtime", root_ / "tmp"));
  EXPECT_EQ(state.folder.parent_path(), root_ / "runtime");
  EXPECT_EQ(state.folder.filename().string(), "rararodar-html-preview-" + std::to_string(::getpid()));
  EXPECT_EQ(mode_of(state.folder), 0700u);
  ASSERT_EQ(state.files.size(), 2u);
  EXPECT_EQ(state.files[0].filename(), "preview-0.html");
  EXPECT_EQ(state.files[1].filename(), "preview-1.html");
  EXPECT_EQ(mode_of(state.files[0]), 0600u);
  EXPECT_EQ(test::read_text_file(state.files[1]), build_html_preview_page("<b>two</b>"));
  EXPECT_EQ(opener.opened, (std::vector<std::string>{state.files[0].string(), state.files[1].string()}));
}

TEST_F(HtmlPreviewOpener, UsesAnUnpredictableFolderWithoutARuntimeFolder) {
  HtmlPreviewState state;
  RecordingOpener opener;
  // The empty runtime path selects the temporary folder.
  ASSERT_TRUE(open_html_preview_in(state, "x", opener, {}, root_ / "tmp"));
  EXPECT_EQ(state.folder.parent_path(), root_ / "tmp");
  const std::string name = state.folder.filename().string();
  const std::string prefix = "rararodar-html-preview-" + std::to_string(::getpid()) + "-";
  EXPECT_TRUE(name.starts_with(prefix)) << name;
  // Six characters follow the process id, so the name cannot be told from the id alone.
  EXPECT_EQ(name.size(), prefix.size() + 6);
  EXPECT_EQ(mode_of(state.folder), 0700u);
}

TEST_F(HtmlPreviewOpener, NeverWritesThroughAPlantedFileOrLink) {
  HtmlPreviewState state;
  RecordingOpener opener;
  ASSERT_TRUE(open_html_preview_in(state, "first", opener, root_ / "runtime", root_ / "tmp"));
  // Someone plants the next file name as a link to a file of theirs.
  const fs::path victim = root_ / "victim.txt";
  test::run_program({"sh", "-c", "printf keep > '" + victim.string() + "'"});
  // The first call used number 0, so number 1 is the name the second call will try.
  fs::create_symlink(victim, state.folder / "preview-1.html");
  EXPECT_EQ(open_html_preview_in(state, "second", opener, root_ / "runtime", root_ / "tmp"),
            std::unexpected(std::string("transform_rejected")));
  EXPECT_EQ(test::read_text_file(victim), "keep");
  EXPECT_EQ(opener.opened.size(), 1u);
  // The counter moved on: the next preview gets a fresh name.
  EXPECT_TRUE(open_html_preview_in(state, "third", opener, root_ / "runtime", root_ / "tmp"));
  EXPECT_EQ(state.files.back().filename(), "preview-2.html");
}

TEST_F(HtmlPreviewOpener, ReportsAFailedOpen) {
  HtmlPreviewState state;
  RecordingOpener opener;
  // Only the opener refuses here, and the caller gets the same code as for a refused write.
  opener.fails = true;
  EXPECT_EQ(open_html_preview_in(state, "x", opener, root_ / "runtime", root_ / "tmp"),
            std::unexpected(std::string("transform_rejected")));
}

}  // namespace
}  // namespace rararodar
