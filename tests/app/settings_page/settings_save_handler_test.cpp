// The general settings save against a temporary settings folder, with the program's runtime components.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fstream>
#include <functional>
#include <thread>

#include "app/startup/initial_window_state.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/startup/startup_settings_file.h"
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "support/temp_folder.h"
#include "ui/offscreen_window.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

using test::read_file_text;

class SettingsSave : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ensure_offscreen_application();
    const fs::path settings = root.path() / "Rararodar" / "settings.json";
    fs::create_directories(settings.parent_path());
    std::ofstream(settings) << R"({"FloatingWidgetDisplayDurationMs": 1500})";
    auto opened = open_startup_settings({settings, false}, settings);
    ASSERT_TRUE(opened) << opened.error().message;
    path = settings;
    parts.main_window = &main.window();
    parts.ui_thread = std::this_thread::get_id();
    parts.gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*parts.gate));
    parts.settings = std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store);
    load_runtime_settings_state(parts.runtime, opened->view.settings);
    parts.sealer = std::make_shared<KeyFolderSecretProtector>(root.path() / "key");
    parts.place_main_window = [this](double w, double h) { placements.emplace_back(w, h); };
    InitialStateInputs inputs;
    apply_initial_window_state(main.facade(), compute_initial_window_state(opened->view.settings, inputs, true));
  }

  AppSettings stored() {
    auto store = open_settings_store(path);
    EXPECT_TRUE(store);
    auto settings = parse_and_validate_settings(store->document);
    EXPECT_TRUE(settings);
    return *settings;
  }

  void save(const std::function<void(SaveSettingsRequest&)>& edit) {
    SaveSettingsRequest request = main.facade().settings_page().read_save_settings_requested_form();
    edit(request);
    SettingsPage page = main.facade().settings_page();
    handle_save_settings_requested(page, settings_page_services(main.facade()), request, parts);
    QCoreApplication::processEvents();  // the theme and font step
  }

  test::TempFolder root{"settings-save"};
  test::OffscreenMainWindow main;
  fs::path path;
  SettingsSaveServices parts;
  std::vector<std::pair<double, double>> placements;
};

TEST_F(SettingsSave, FormEdgesSaveOrRefuseAsATable) {
  struct Case {
    const char* name;
    std::function<void(SaveSettingsRequest&)> edit;
    bool saved;
    std::function<void(const AppSettings&)> check;
    // What the status line says on a refusal; none: the general line.
    const char* refusal = nullptr;
  } cases[] = {
      {"+100 is a history limit", [](auto& r) { r.max_history = "+100"; }, true,
       [](const AppSettings& s) { EXPECT_EQ(s.max_history_items, 100u); }},
      {"auto-paste \"on\" is not \"On\"", [](auto& r) { r.auto_paste_mode = "on"; }, false, nullptr},
      {"widget width 119", [](auto& r) { r.widget_width = "119"; }, false, nullptr,
       "保存できません。ウィジェットの幅は120から360の範囲で入力してください。"},
      {"widget width 361", [](auto& r) { r.widget_width = "361"; }, false, nullptr,
       "保存できません。ウィジェットの幅は120から360の範囲で入力してください。"},
      {"widget height 99999", [](auto& r) { r.widget_height = "99999"; }, false, nullptr,
       "保存できません。ウィジェットの高さは56から180の範囲で入力してください。"},
      {"widget width 120 and height 180", [](auto& r) { r.widget_width = "120"; r.widget_height = "180"; }, true,
       [](const AppSettings& s) {
         EXPECT_EQ(s.floating_widget_width, 120u);
         EXPECT_EQ(s.floating_widget_height, 180u);
       }},
      {"display time 30 s", [](auto& r) { r.widget_duration = "30"; }, true,
       [](const AppSettings& s) { EXPECT_EQ(s.floating_widget_display_duration_ms, 30000u); }},
      {"display time 0 s", [](auto& r) { r.widget_duration = "0"; }, false, nullptr,
       "保存できません。表示時間 (秒)は1から30の範囲で入力してください。"},
      {"window width 639", [](auto& r) { r.window_width = "639"; }, false, nullptr,
       "保存できません。ウィンドウの幅は640から3840の範囲で入力してください。"},
      {"window height 99999", [](auto& r) { r.window_height = "99999"; }, false, nullptr,
       "保存できません。ウィンドウの高さは600から2160の範囲で入力してください。"},
      {"theme \"dark\"", [](auto& r) { r.theme = "dark"; }, false, nullptr},
      {"history limit with a letter", [](auto& r) { r.max_history = "10a"; }, false, nullptr},
  };
  for (const auto& c : cases) {
    SetUp();
    const std::string before = read_file_text(path);
    save(c.edit);
    if (c.saved) {
      EXPECT_EQ(main.facade().get_settings_status_text(), "保存済み") << c.name;
      c.check(stored());
    } else {
      EXPECT_EQ(main.facade().get_settings_status_text(), c.refusal ? c.refusal : kSettingsNotSavedText) << c.name;
      EXPECT_EQ(read_file_text(path), before) << c.name;
    }
  }
}

TEST_F(SettingsSave, UntouchedDisplayTimeKeepsItsMilliseconds) {
  EXPECT_EQ(main.facade().settings_page().get_widget_duration_text(), "1.5");
  save([](auto& r) { r.max_history = "250"; });
  EXPECT_EQ(stored().floating_widget_display_duration_ms, 1500u);
  EXPECT_EQ(stored().max_history_items, 250u);
  EXPECT_EQ(main.facade().settings_page().get_saved_max_history_text(), "250");
  EXPECT_EQ(**parts.runtime.history_limit->try_lock_tolerant(), 250u);
}

TEST_F(SettingsSave, WindowOnlyChangePlacesTheWindowOnce) {
  save([](auto& r) { r.window_width = "1200"; });
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0], std::make_pair(1200.0, 800.0));
  EXPECT_EQ((**parts.runtime.window->try_lock_tolerant()).width, 1200u);
  EXPECT_EQ(main.facade().settings_page().get_saved_window_width_text(), "1200");
  save([](auto&) {});  // nothing changed: no placement
  EXPECT_EQ(placements.size(), 1u);
}

// The card's switches are told to their follower (the running capture) once the save committed them.
TEST_F(SettingsSave, CardSwitchesReachTheirFollowerWithTheSave) {
  std::vector<FloatingWidgetRuntimeState> followed;
  parts.runtime.floating_widget_follower = [this, &followed] {
    followed.push_back(**parts.runtime.floating_widget->try_lock_tolerant());
  };
  const bool was_enabled = main.facade().settings_page().get_widget_enabled();
  save([&](auto& r) {
    r.widget_enabled = !was_enabled;
    r.widget_for_files = false;
  });
  ASSERT_EQ(followed.size(), 1u);
  EXPECT_EQ(followed[0].enabled, !was_enabled);
  EXPECT_FALSE(followed[0].for_files);
  EXPECT_EQ(stored().enable_floating_widget, !was_enabled);
  save([](auto& r) { r.max_history = "300"; });  // other groups leave the card alone
  EXPECT_EQ(followed.size(), 1u);
}

// The advanced option carries its consent: on creates one and the macro runtime runs under it, saving
// again keeps it and leaves the runtime alone, off clears it and turns the runtime off.
TEST_F(SettingsSave, AdvancedModeSavesItsConsentAndMovesTheMacroRuntimeUnderIt) {
  std::vector<std::pair<bool, std::optional<ConsentIdentity>>> applied;
  std::optional<ConsentIdentity> held;
  parts.runtime.apply_advanced_mode = [&](bool on, std::optional<ConsentIdentity> identity) {
    applied.emplace_back(on, identity);
    held = identity;
    return true;
  };
  parts.runtime.advanced_consent_identity = [&] { return held; };
  auto consent = [&] { return read_global_macro_consent(open_settings_store(path).value().document, *parts.sealer); };

  save([](auto& r) { r.advanced_mode = true; });
  EXPECT_TRUE(stored().advanced_macro_process_execution_enabled);
  const auto first = consent();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], std::make_pair(true, first));
  EXPECT_TRUE(parts.runtime.advanced_macro_execution->load());

  save([](auto& r) { r.max_history = "300"; });
  EXPECT_EQ(consent(), first) << "the stored consent is kept";
  EXPECT_EQ(applied.size(), 1u) << "the runtime keeps running under it";

  save([](auto& r) { r.advanced_mode = false; });
  EXPECT_FALSE(consent().has_value());
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1], std::make_pair(false, std::optional<ConsentIdentity>()));
  save([](auto& r) { r.max_history = "200"; });
  EXPECT_EQ(applied.size(), 2u) << "clearing an absent consent again moves nothing";
}

TEST_F(SettingsSave, ThemeAndFontReachTheWindowAfterTheSave) {
  save([](auto& r) {
    r.theme = " Dark ";
    r.font_family = "Noto Sans Mono CJK JP";
    r.auto_paste_mode = "On";
  });
  EXPECT_EQ(stored().theme_mode, ThemeMode::Dark);
  EXPECT_EQ(**parts.runtime.theme->try_lock_tolerant(), ThemeMode::Dark);
  EXPECT_TRUE(parts.runtime.auto_paste_enabled->load());
  EXPECT_EQ(main.facade().get_theme_mode(), "Dark");
  EXPECT_EQ(main.facade().get_content_font_family(), "Noto Sans Mono CJK JP");
  EXPECT_EQ(main.facade().settings_page().get_saved_auto_paste_mode(), "On");
  EXPECT_EQ(main.facade().get_settings_summary_text().rfind("Theme: Dark | History limit: 100 | Auto-paste: On", 0), 0u);
}

TEST_F(SettingsSave, EqualHotkeysAreMarkedAndNothingIsSaved) {
  const std::string before = read_file_text(path);
  save([](auto& r) {
    r.snippet_hotkey = "ctrl+shift+v";
    r.history_hotkey = "";
    r.palette_hotkey = "";
  });
  EXPECT_EQ(main.facade().settings_page().get_hotkey_main_error(), "This hotkey conflicts with another action.");
  EXPECT_EQ(main.facade().settings_page().get_hotkey_snippets_error(), "This hotkey conflicts with another action.");
  EXPECT_EQ(main.facade().settings_page().get_hotkey_history_error(), "");
  EXPECT_EQ(main.facade().get_settings_status_text(), kHotkeyFieldsNotSavedText);
  EXPECT_EQ(read_file_text(path), before);
}

TEST_F(SettingsSave, StoppingGateSavesNothing) {
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*parts.gate));
  const std::string before = read_file_text(path);
  const std::string status = main.facade().get_settings_status_text();
  save([](auto& r) { r.max_history = "7"; });
  EXPECT_EQ(read_file_text(path), before);
  EXPECT_EQ(main.facade().get_settings_status_text(), status);
  EXPECT_EQ(main.facade().settings_page().get_saved_max_history_text(), "100");
}

}  // namespace
}  // namespace rararodar
