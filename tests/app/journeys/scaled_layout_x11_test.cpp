// The real program at a screen scale of 2 on a 1600x1000 screen, where the main window gets only 800x500
// logical pixels: the snippet editor's form scrolls and its buttons stay in the panel, the AI setup wizard
// fits the screen and shows the bar of its scrolled page, the home preview keeps inside its card with its
// summary field, and the quick action card is laid out in the room its text needs. Each check reads where
// the program drew its controls; the screenshots are kept where RARARODAR_SCREENSHOT_DIR says, for a look.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "app/journeys/program_journey.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// A private X server of its own size, so the journey never depends on the size of the caller's one. It
// picks a free display itself and tells its number on a pipe.
class PrivateScreen {
 public:
  explicit PrivateScreen(const std::string& size) {
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(pipe_ends[1], 3);  // dup2 leaves the new descriptor open across exec
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0), ::dup2(null, 1), ::dup2(null, 2);
      ::setpgid(0, 0);
      ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", (size + "x24").c_str(), "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    char c = 0;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      pollfd ready{pipe_ends[0], POLLIN, 0};
      if (::poll(&ready, 1, 100) <= 0) continue;
      if (::read(pipe_ends[0], &c, 1) != 1 || c == '\n') break;
      number += c;
    }
    ::close(pipe_ends[0]);
    if (c == '\n' && !number.empty()) display_ = ":" + number;
  }
  ~PrivateScreen() { test::end_child(pid_, "Xvfb"); }
  PrivateScreen(const PrivateScreen&) = delete;
  PrivateScreen& operator=(const PrivateScreen&) = delete;
  // Empty when the server did not come up.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

bool inside(const ScreenRect& inner, const ScreenRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
         inner.y + inner.height <= outer.y + outer.height;
}
bool overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class ScaledLayout : public ProgramJourney {
 protected:
  static constexpr int kScreenWidth = 1600;
  static constexpr int kScreenHeight = 1000;

  void SetUp() override {
    const char* caller = std::getenv("DISPLAY");
    caller_display_ = caller ? caller : "";
    screen_.emplace(std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight));
    ASSERT_FALSE(screen_->display().empty()) << "no private X server";
    ::setenv("DISPLAY", screen_->display().c_str(), 1);
    ::setenv("QT_SCALE_FACTOR", "2", 1);
    ProgramJourney::SetUp();
  }
  void TearDown() override {
    ProgramJourney::TearDown();
    ::unsetenv("QT_SCALE_FACTOR");
    screen_.reset();
    if (caller_display_.empty()) ::unsetenv("DISPLAY");
    else ::setenv("DISPLAY", caller_display_.c_str(), 1);
  }

  std::filesystem::path data() {
    const auto folder = home_.path() / "data" / "Rararodar";
    std::filesystem::create_directories(folder);
    return folder;
  }
  void start_program() {
    program_ = start_child({RARARODAR_EXECUTABLE});
    ASSERT_TRUE(wait_for_started()) << "the program did not start";
  }
  std::filesystem::path screenshot(const std::string& name) {
    const auto file = screenshot_folder() / ("scaled-layout-" + name + ".png");
    (void)run({"import", "-window", "root", file.string()});
    return file;
  }
  std::optional<ControlRect> settled(const std::string& name) { return settled_control(name, 20s); }
  // A control that the user can see whole: shown, not scrolled away, and inside the screen.
  void expect_seen_whole(const std::string& name) {
    const auto control = settled(name);
    ASSERT_TRUE(control) << "\"" << name << "\" is not shown";
    EXPECT_TRUE(control->in_view()) << "\"" << name << "\" is cut off: " << *control;
    EXPECT_TRUE(inside(control->rect, control->view)) << "\"" << name << "\" runs out of its view: " << *control;
    EXPECT_TRUE(inside(control->rect, {0, 0, kScreenWidth, kScreenHeight})) << "\"" << name << "\": " << *control;
  }

  std::optional<PrivateScreen> screen_;
  std::string caller_display_;
};

// 800x500 logical: the panel is lower than the form. 保存 and キャンセル stay in the panel; Tab to the memo
// scrolls the form to it.
TEST_F(ScaledLayout, TheSnippetEditorScrollsItsFormAndKeepsItsButtons) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+s"));
  ASSERT_NO_FATAL_FAILURE(click_control("snippet-add"));
  const auto panel = settled("snippet-form-dialog");
  ASSERT_TRUE(panel) << "the editor did not open";
  ASSERT_TRUE(wait_for_focus("snippet-title-input")) << "the title field never had the keys";
  screenshot("snippet-editor");
  for (const char* button : {"snippet-save", "snippet-form-cancel"}) {
    SCOPED_TRACE(button);
    ASSERT_NO_FATAL_FAILURE(expect_seen_whole(button));
    EXPECT_TRUE(inside(control_rect(button)->rect, panel->rect)) << "outside the panel " << panel->rect;
  }
  const auto memo = control_rect("snippet-memo-input");
  ASSERT_TRUE(memo);
  EXPECT_FALSE(memo->in_view()) << "the form fits the panel, nothing here needs a scroll: " << *memo;

  // Title, group, content, the five placeholder buttons: the ninth Tab reaches the memo.
  for (int i = 0; i < 8; ++i) press("Tab");
  ASSERT_TRUE(wait_for_focus("snippet-memo-input")) << "the Tabs left the keys on " << focused_control_path();
  screenshot("snippet-editor-memo-focused");
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("snippet-memo-input"));
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("snippet-save"));
  (void)run({"xdotool", "type", "--delay", "30", "memo"});
  EXPECT_TRUE(wait_for([&] { return control_text("snippet-memo-input") == "memo"; }))
      << "the memo holds \"" << control_text("snippet-memo-input") << "\"";
}

// A JSON text on the home page at 800x500: the preview card holds its rows, and its summary line stays
// clear of the actions pane's "操作メニュー".
TEST_F(ScaledLayout, TheHomePreviewStaysInsideItsCard) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait(R"({"name": "alpha", "items": [1, 2, 3], "nested": {"on": true}})"));
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  const auto toggle = settled("clipboard-text-rich-toggle");
  ASSERT_TRUE(toggle) << "no rich preview for the JSON text";
  ASSERT_NO_FATAL_FAILURE(click_control("clipboard-text-rich-toggle"));
  // The first click into the window can go to its activation and only focus the button: Space presses it.
  if (!wait_for([&] { return control_text("clipboard-text-rich-toggle") == "テキスト"; }, 2s)) press("space");
  const bool tree_button = settled("clipboard-json-tree-open").has_value();
  (void)run({"xdotool", "mousemove", "0", "999"});
  std::this_thread::sleep_for(500ms);
  screenshot("home-json");
  ASSERT_TRUE(tree_button) << "the rich preview shows no JSON tree button";

  const auto card = settled("clipboard-preview-card");
  const auto label = settled("transform-picker-label");
  ASSERT_TRUE(card && label);
  for (const char* part : {"clipboard-detail", "clipboard-json-tree-open", "clipboard-text-rich-toggle"}) {
    SCOPED_TRACE(part);
    const auto control = settled(part);
    ASSERT_TRUE(control);
    // Drawn only where the card is: cut by it when it does not fit.
    const ScreenRect seen = control->view;
    EXPECT_TRUE(inside(seen, card->rect) || !overlap(control->rect, card->rect))
        << *control << " spills out of the card " << card->rect;
    EXPECT_FALSE(control->in_view() && overlap(control->rect, label->rect)) << *control << " covers " << *label;
  }
  // The text gives way in the low card, not the summary field under it.
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("clipboard-detail"));
  EXPECT_TRUE(inside(control_rect("clipboard-detail")->rect, card->rect)) << "outside the card " << card->rect;
}

// The card is 180x72 logical: 360x144 device pixels at scale 2, with the copied text laid out in it.
TEST_F(ScaledLayout, TheQuickActionCardGrowsWithTheScale) {
  // The card hides on its own after its display time: 5 s by default, which a loaded machine can spend before
  // the test has looked at it twice.
  std::ofstream(data() / "settings.json")
      << R"({"EnableFloatingWidget": true, "ShowFloatingWidgetForText": true,)"
         R"( "FloatingWidgetDisplayDurationMs": 600000})";
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_TRUE(test::xclip_copy("a copied line to read"));
  const auto card = settled("quick-action-widget");
  ASSERT_TRUE(card) << "no card for the copy";
  const auto preview = settled("quick-action-preview");
  screenshot("quick-action");
  EXPECT_EQ(card->rect.width, 360) << *card;
  EXPECT_EQ(card->rect.height, 144) << *card;
  ASSERT_TRUE(preview);
  EXPECT_TRUE(inside(preview->rect, card->rect)) << *preview << " in " << card->rect;
  EXPECT_EQ(control_text("quick-action-preview"), "a copied line to read");
  // One line of the default font at scale 2 is well over 20 device pixels: the text has room for it.
  EXPECT_GE(preview->rect.height, 40) << *preview;
}

// The wizard's 520 logical pixels do not fit a 500 high screen: it takes what the screen leaves, its buttons
// stay on the screen, and its page scrolls with its bar shown.
TEST_F(ScaledLayout, TheAiSetupWizardFitsTheScreen) {
  ASSERT_NO_FATAL_FAILURE(start_program());
  ASSERT_NO_FATAL_FAILURE(show_with("ctrl+shift+v"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-button"));
  ASSERT_NO_FATAL_FAILURE(click_control("settings-ai-setup-open"));
  ASSERT_TRUE(settled("settings-ai-setup-cancel")) << "the wizard did not open";
  std::this_thread::sleep_for(800ms);
  screenshot("ai-setup-wizard");
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("settings-ai-setup-cancel"));
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("ai_setup_heading"));

  // The first page runs past its view here. Its bar is drawn beside it from the start (the wizard is white,
  // the bar's handle is not), and the wheel brings the last line whole into view above キャンセル.
  auto note = settled("ai_setup_cloud_note");
  ASSERT_TRUE(note);
  ASSERT_FALSE(inside(note->rect, note->view)) << "the page fits its view, nothing here needs a scroll: " << *note;
  const auto bar = settled("ai_setup_scroll_bar");
  ASSERT_TRUE(bar && bar->visible) << "no scroll bar beside the page";
  const auto shot = screenshot("ai-setup-wizard-bar");
  const Point handle = bar->rect.centre();
  const auto pixel = run({"convert", shot.string(), "-format",
                          "%[fx:int(255*p{" + std::to_string(handle.x) + "," + std::to_string(handle.y) + "}.intensity)]",
                          "info:"});
  ASSERT_TRUE(pixel && pixel->exit_status == 0);
  EXPECT_LT(std::stoi(pixel->output), 230) << "the bar at " << bar->rect << " is not drawn";
  for (int notch = 0; notch < 10 && !inside(note->rect, note->view); ++notch) {
    const Point over = note->view.centre();
    (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "click", "5"});
    note = settled("ai_setup_cloud_note");
    ASSERT_TRUE(note);
  }
  screenshot("ai-setup-wizard-scrolled");
  ASSERT_NO_FATAL_FAILURE(expect_seen_whole("ai_setup_cloud_note"));
  EXPECT_LE(note->rect.y + note->rect.height, control_rect("settings-ai-setup-cancel")->rect.y) << *note;
}

}  // namespace
}  // namespace rararodar
