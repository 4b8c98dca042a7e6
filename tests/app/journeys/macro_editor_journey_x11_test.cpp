// The macro editor and the macro store in the real program: a migrated legacy macro enabled, checked and
// saved at the window's default and smallest sizes, a new macro made by keys and offered at once on the home
// page and in the palette, a damaged store that says what happened and keeps its files as they were, and the
// macro table sorted from its name header.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "app/journeys/settings_journey.h"
#include "macro/definitions/native_macro_store.h"

namespace rararodar {
namespace {

class MacroEditorJourney : public SettingsJourney {
 protected:
  static std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Whether the check box named `name` shows its tick: its indicator, at its left end, is filled dark.
  bool box_ticked(const std::string& name) {
    const auto box = control_rect(name);
    if (!box || !box->in_view()) return false;
    const auto image = shot("tick-" + name + ".png");
    return pixel_brightness(image, {box->rect.x + 9, box->rect.centre().y}) < 160;
  }
  // Ticks the check box as a user does: clicks it until the tick shows (a click on a loaded machine can
  // come while the form still moves). Call inside ASSERT_NO_FATAL_FAILURE.
  void tick(const std::string& name) {
    for (int attempt = 0; attempt < 3 && !box_ticked(name); ++attempt) {
      ASSERT_NO_FATAL_FAILURE(click_control(name));
      // Long enough for a late tick to show: a click made while it is on its way would take it off again.
      (void)wait_for([&] { return box_ticked(name); }, 15s);
    }
    ASSERT_TRUE(box_ticked(name)) << "\"" << name << "\" does not take its tick";
  }
  // Every control from the form's first field to its buttons can be brought into view and reached.
  void expect_reachable(const std::vector<std::string>& names) {
    for (const auto& name : names) {
      ASSERT_NO_FATAL_FAILURE(scroll_into_view(name)) << name;
    }
  }
  void scroll_into_view(const std::string& name) {
    std::optional<ControlRect> control;
    ASSERT_TRUE(wait_for([&] { return (control = control_rect(name)) && control->visible; }, 10s)) << name;
    for (int notch = 0, unmoved = 0; notch < 60 && unmoved < 3 && !control->in_view(); ++notch) {
      // The wheel turns over the scrolling form when the control is out of every view.
      const auto form = control_rect("macro-editor-scroll");
      const Point over = control->view.width > 0 || !form ? control->view.centre() : form->rect.centre();
      const bool below = control->rect.centre().y >= over.y;
      (void)run({"xdotool", "mousemove", std::to_string(over.x), std::to_string(over.y), "click", below ? "5" : "4"});
      const ControlRect before = *control;
      control = settled_control(name);
      ASSERT_TRUE(control) << "\"" << name << "\" went away while scrolling";
      unmoved = *control == before ? unmoved + 1 : 0;
    }
    ASSERT_TRUE(control->in_view()) << "\"" << name << "\" cannot be brought into view: " << *control;
  }
};

// A legacy macro migrated at the first start comes in switched off. At the default and at the smallest
// window size the user switches it on, checks it, confirms and saves: the editor closes and the store holds
// it enabled.
TEST_F(MacroEditorJourney, AMigratedMacroIsEnabledCheckedAndSavedAtTheDefaultAndTheSmallestSize) {
  std::filesystem::create_directories(data());
  std::ofstream(data() / "settings.json")
      << R"({"ClipboardMacros":[{"Id":"shout","Name":"Shout","Description":"legacy","Script":"return clip.readText().toUpperCase();","IsEnabled":true}]})";
  struct Size {
    int width, height;
  };
  bool enabled = false;
  for (const Size size : {Size{1000, 760}, Size{640, 600}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
    ASSERT_NO_FATAL_FAILURE(start_and_show(size.width, size.height));
    open_settings_showing("macro-edit-shout");
    ASSERT_NO_FATAL_FAILURE(click_control("macro-edit-shout")) << shot("settings-" + std::to_string(size.width) + ".png");
    ASSERT_TRUE(wait_for([&] {
      const auto name = control_rect("macro-name");
      return name && name->visible;
    })) << "the editor did not open: " << shot("editor-not-open.png");
    const std::string size_text = std::to_string(size.width) + "x" + std::to_string(size.height);
    shot("macro-editor-" + size_text + ".png");
    ASSERT_NO_FATAL_FAILURE(expect_reachable({"macro-name", "macro-enabled", "macro-review", "macro-script",
                                              "macro-review-confirm", "macro-save", "macro-cancel"}));
    ASSERT_NO_FATAL_FAILURE(click_control("macro-enabled"));
    enabled = !enabled;
    ASSERT_TRUE(wait_for([&] {
      const auto box = control_rect("macro-enabled");
      return box && box->checked == enabled;
    })) << "the switch did not turn " << (enabled ? "on " : "off ") << shot("editor-enabled-" + size_text + ".png");
    ASSERT_NO_FATAL_FAILURE(click_control("macro-review"));
    ASSERT_TRUE(wait_for([&] { return control_text("macro-validation-status") == "OK"; }))
        << control_text("macro-review-summary") << " " << shot("editor-check-" + size_text + ".png");
    ASSERT_NO_FATAL_FAILURE(tick("macro-review-confirm"));
    ASSERT_NO_FATAL_FAILURE(click_control("macro-save"));
    EXPECT_TRUE(wait_for([&] {
      const auto name = control_rect("macro-name");
      return !name || !name->visible;
    })) << "the editor stayed open: " << control_text("macro-form-error") << " " << shot("editor-save-" + size_text + ".png");
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    const auto listed = store->list();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].enabled, enabled);
    stop_child(program_);
    program_ = -1;
  }
}

// With text on the clipboard, a new macro for text made and saved with the keys only: the home page lists it
// and the palette finds it at once, with no further copy and no new start. The home page's list waited for
// the next clipboard change.
TEST_F(MacroEditorJourney, AMacroSavedByKeysIsOfferedAtOnceOnTheHomePageAndInThePalette) {
  ASSERT_NO_FATAL_FAILURE(start_and_show());
  ASSERT_NO_FATAL_FAILURE(copy_and_wait("quiet words"));
  ASSERT_NO_FATAL_FAILURE(open_settings_by_keys("macro-add"));
  ASSERT_TRUE(tab_to("macro-add")) << focused_control_path();
  press("Return");
  ASSERT_TRUE(gets_keys("macro-name")) << "the editor did not take the keys: " << shot("macro-keys-not-open.png");
  ASSERT_TRUE(type_into_focus("Aloud"));
  ASSERT_TRUE(tab_to("macro-script")) << focused_control_path();
  ASSERT_TRUE(type_into_focus("return clip.readText().toUpperCase();"));
  ASSERT_EQ(control_rect("macro-input-text")->checked, true) << "a new macro takes text";
  ASSERT_TRUE(press_until("shift+Tab", "macro-review")) << focused_control_path();
  press("Return");
  ASSERT_TRUE(wait_for([&] { return control_text("macro-validation-status") == "OK"; }))
      << control_text("macro-review-summary") << " " << shot("macro-keys-check.png");
  // The script takes Tab as a character: the confirmation after it is reached backwards, round the dialog.
  ASSERT_TRUE(press_until("shift+Tab", "macro-review-confirm")) << focused_control_path();
  press("space");
  ASSERT_TRUE(wait_for([&] { return control_rect("macro-review-confirm")->checked == true; }));
  ASSERT_TRUE(tab_to("macro-save")) << focused_control_path();
  press("Return");
  ASSERT_TRUE(wait_for([&] { return !shown("macro-name"); }))
      << "the editor stayed open: " << control_text("macro-form-error") << " " << shot("macro-keys-save.png");
  auto store = NativeMacroStore::load(data());
  ASSERT_TRUE(store);
  ASSERT_EQ(store->list().size(), 1u);
  const std::string transformation = "Macro::" + store->list()[0].id;

  press("ctrl+shift+v");
  EXPECT_TRUE(wait_for([&] { return shown("transform-choice-" + transformation); }, 20s))
      << "the home page does not list the saved macro: " << shot("macro-keys-home.png");
  shot("macro-keys-home.png");
  press("ctrl+shift+p");
  ASSERT_TRUE(wait_for_focus(kPaletteField)) << "the palette's field never had the focus";
  ASSERT_TRUE(type_palette_query("Aloud"));
  EXPECT_TRUE(wait_for([&] { return shown("command-palette-option-transformation:" + transformation); }, 10s))
      << "the palette does not find the saved macro: " << shot("macro-keys-palette.png");
}

// Three macros listed in id order: the name header sorts them by name, ignoring case, and the second press
// turns the order round. The header is reached from the section's jump button with Tab and pressed with Space.
TEST_F(MacroEditorJourney, TheNameHeaderSortsTheMacroTable) {
  std::filesystem::create_directories(data());
  std::ofstream(data() / "settings.json") << R"({"ClipboardMacros":[)"
      << R"({"Id":"m1","Name":"beta","Description":"","Script":"return clip.readText();","IsEnabled":true},)"
      << R"({"Id":"m2","Name":"Alpha","Description":"","Script":"return clip.readText();","IsEnabled":true},)"
      << R"({"Id":"m3","Name":"gamma","Description":"","Script":"return clip.readText();","IsEnabled":true}]})";
  ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 760));
  open_settings_showing("macro-sort-name");
  const auto shown_order = [&] {
    std::vector<std::pair<int, std::string>> placed;
    for (const char* id : {"m1", "m2", "m3"}) {
      const auto name = control_rect(std::string("macro-name-") + id);
      if (!name || !name->visible) return std::string("(not shown)");
      placed.emplace_back(name->rect.y, control_text(std::string("macro-name-") + id));
    }
    std::ranges::sort(placed);
    std::string names;
    for (const auto& [y, name] : placed) names += (names.empty() ? "" : " ") + name;
    return names;
  };
  ASSERT_EQ(shown_order(), "beta Alpha gamma");
  ASSERT_NO_FATAL_FAILURE(click_control("settings-jump-macro"));
  const std::string jump = focused_control_path();
  press("Tab");
  ASSERT_TRUE(wait_for([&] { return focused_control_path() != jump; })) << "Tab left the keys on " << jump;
  press("space");
  EXPECT_TRUE(wait_for([&] { return shown_order() == "Alpha beta gamma"; }, 20s))
      << shown_order() << " " << shot("macro-sort-ascending.png");
  EXPECT_EQ(control_text("macro-sort-name"), "名前 ↑");
  press("space");
  EXPECT_TRUE(wait_for([&] { return shown_order() == "gamma beta Alpha"; }, 20s))
      << shown_order() << " " << shot("macro-sort-descending.png");
  EXPECT_EQ(control_text("macro-sort-name"), "名前 ↓");
  shot("macro-sorted.png");
}

// One byte changed in a macro's definition file, or the store file replaced by a link: the macro section
// says what happened and where the files are, a save says why it cannot be made, and the files stay as
// they were.
TEST_F(MacroEditorJourney, ADamagedStoreSaysWhatHappenedAndKeepsItsFiles) {
  std::filesystem::create_directories(data());
  {
    auto store = NativeMacroStore::load(data());
    ASSERT_TRUE(store);
    ASSERT_TRUE(store->add({"kept-one", "Kept One", "", "return input + '!'", {"Text"}, "Text", true}));
  }
  std::filesystem::path definition;
  for (const auto& entry : std::filesystem::directory_iterator(data())) {
    if (entry.path().filename().string().starts_with("native-macro-")) definition = entry.path();
  }
  ASSERT_FALSE(definition.empty());
  const auto store_file = data() / "macro-commands.json";
  const std::string original_definition = file_text(definition);
  struct Damage {
    std::string name;
    std::function<void()> apply;
  };
  const Damage damages[] = {
      {"one byte", [&] {
         std::string bytes = file_text(definition);
         bytes[bytes.find("kept-one")] = 'K';
         std::ofstream(definition, std::ios::binary | std::ios::trunc) << bytes;
       }},
      {"a link", [&] {
         // The definition as it was, and the store file moved aside behind a link to it.
         std::ofstream(definition, std::ios::binary | std::ios::trunc) << original_definition;
         const auto moved = data() / "elsewhere.json";
         std::filesystem::rename(store_file, moved);
         std::filesystem::create_symlink(moved, store_file);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.name);
    damage.apply();
    const std::string definition_bytes = file_text(definition);
    const std::string store_bytes = file_text(store_file);
    ASSERT_NO_FATAL_FAILURE(start_and_show(1000, 760));
    open_settings_showing("macro-add");
    ASSERT_NO_FATAL_FAILURE(scroll_into_view("macro-store-problem"));
    const std::string said = control_text("macro-store-problem");
    EXPECT_NE(said.find(store_file.string()), std::string::npos) << said;
    EXPECT_NE(said.find("ファイルは変更していません"), std::string::npos) << said;
    shot("macro-store-damaged-" + std::string(damage.name == "a link" ? "link" : "byte") + ".png");

    ASSERT_NO_FATAL_FAILURE(click_control("macro-add"));
    ASSERT_NO_FATAL_FAILURE(click_control("macro-name"));
    (void)run({"xdotool", "type", "--delay", "20", "New One"});
    // Into the script's first line: its lower half can still sit under the form's clipped edge.
    ASSERT_NO_FATAL_FAILURE(scroll_into_view("macro-script"));
    const auto script = control_rect("macro-script");
    ASSERT_TRUE(script);
    (void)run({"xdotool", "mousemove", std::to_string(script->rect.x + 40), std::to_string(script->rect.y + 20), "sleep",
               "0.2", "click", "1"});
    ASSERT_TRUE(wait_for_focus("macro-script")) << "the click left the keys on " << focused_control_path();
    (void)run({"xdotool", "type", "--delay", "20", "return input"});
    ASSERT_TRUE(wait_for([&] { return control_text("macro-script") == "return input"; }, 20s))
        << control_text("macro-name") << " / " << control_text("macro-script") << " " << shot("damaged-typed.png");
    ASSERT_NO_FATAL_FAILURE(click_control("macro-review"));
    ASSERT_TRUE(wait_for([&] { return control_text("macro-validation-status") == "OK"; })) << shot("damaged-check.png");
    ASSERT_NO_FATAL_FAILURE(tick("macro-review-confirm"));
    ASSERT_NO_FATAL_FAILURE(click_control("macro-save"));
    // The answer is shown where the user looks, without scrolling for it.
    EXPECT_TRUE(wait_for([&] {
      const auto error = control_rect("macro-form-error");
      return error && error->in_view() && control_text("macro-form-error").find(store_file.string()) != std::string::npos;
    })) << control_text("macro-form-error") << " " << shot("damaged-save.png");
    shot("macro-store-damaged-save.png");
    EXPECT_EQ(file_text(definition), definition_bytes) << "nothing was lost";
    EXPECT_EQ(file_text(store_file), store_bytes);
    stop_child(program_);
    program_ = -1;
  }
}

}  // namespace
}  // namespace rararodar
