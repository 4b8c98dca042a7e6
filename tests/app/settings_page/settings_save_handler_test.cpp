// The general settings save against a temporary settings folder, with the program's runtime components.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <fstream>
#include <functional>
#include <thread>

#include "app/settings_form/general_settings_form.h"
#include "app/startup/initial_window_state.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/startup/startup_settings_file.h"
#include "platform/memory/memory_global_hotkeys.h"
#include "resident/resident_runtime_components.h"
#include "settings/protected_settings.h"
#include "settings/settings_reader.h"
#include "support/live_settings.h"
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
    auto gate = LifecycleGate::create();
    ASSERT_TRUE(lifecycle_gate_start(*gate));
    runtime = {};
    load_runtime_settings_state(runtime, opened->view.settings);
    auto live = test::live_settings(
        {.state = runtime,
         .history_limit_holder = [this](uint64_t limit) { held_limits.push_back(limit); },
         .floating_widget_follower = [this] { followed.push_back(**runtime.floating_widget->try_lock_tolerant()); },
         .advanced_mode = macros,
         .repair_autostart = [this](bool auto_start) { repaired.push_back(auto_start); },
         .place_main_window = [this](double w, double h) { placements.emplace_back(w, h); },
         .hotkey_component = hotkey_component});
    parts.emplace(&main.window(), std::this_thread::get_id(), std::move(gate),
                  std::make_shared<NamedMutex<SettingsStore>>("settings store", opened->view.store),
                  std::make_shared<KeyFolderSecretProtector>(root.path() / "key"), std::move(live));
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
    SaveSettingsRequest request = read_settings_save_request(main.facade().settings_page());
    edit(request);
    SettingsPage page = main.facade().settings_page();
    handle_save_settings_requested(page, settings_page_services(main.facade()), request, *parts);
    QCoreApplication::processEvents();  // the theme and font step
  }

  test::TempFolder root{"settings-save"};
  test::OffscreenMainWindow main;
  fs::path path;
  RuntimeSettingsState runtime;
  std::shared_ptr<test::RecordedAdvancedMode> macros = std::make_shared<test::RecordedAdvancedMode>();
  std::vector<uint64_t> held_limits;                   // the open history's limit as each save told it
  std::vector<FloatingWidgetRuntimeState> followed;  // the card's switches as each save told them
  std::vector<bool> repaired;                        // the AutoStart each save checked the entry against
  std::vector<std::pair<double, double>> placements;
  std::shared_ptr<RuntimeComponent> hotkey_component;  // none: the save only keeps the hotkey texts
  std::optional<SettingsSaveServices> parts;
};

// The save with the resident part's hotkeys, grabbed from the default settings; each control request runs
// as it is posted.
class SettingsSaveWithHotkeys : public SettingsSave {
 protected:
  void SetUp() override {
    ASSERT_TRUE(table.register_initial(parse_hotkey_config(AppSettings{})).has_value());
    hotkey_component = std::make_shared<HotkeyRuntimeComponent>(control);
    SettingsSave::SetUp();
  }

  MemoryGlobalHotkeys keys;
  HotkeyTable table{keys, std::make_shared<HotkeyGeneration>(), std::make_shared<DoublePressConfigCell>("double press")};
  std::shared_ptr<ResidentControl> control = std::make_shared<ResidentControl>(
      [](const std::function<void()>& task) {
        task();
        return true;
      },
      table, std::make_shared<MonotonicClock>());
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
      // With two refused fields the status line names the one read first.
      {"window width 639 and display time 0 s",
       [](auto& r) {
         r.window_width = "639";
         r.widget_duration = "0";
       },
       false, nullptr, "保存できません。ウィンドウの幅は640から3840の範囲で入力してください。"},
      {"theme \"dark\" and widget width 119",
       [](auto& r) {
         r.theme = "dark";
         r.widget_width = "119";
       },
       false, nullptr, "保存できません。ウィジェットの幅は120から360の範囲で入力してください。"},
      {"history limit with a letter and widget width 119",
       [](auto& r) {
         r.max_history = "10a";
         r.widget_width = "119";
       },
       false, nullptr},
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

// Each general setting edited on the page and saved as the autosave does: its key holds the new value, and
// the page's field and its saved twin show it.
TEST_F(SettingsSave, EachGeneralSettingGoesFromItsFieldToItsKeyAndBack) {
  struct Case {
    std::string_view key;
    std::function<void(SettingsPage&)> edit;
    nlohmann::json stored;
    std::function<bool(const SettingsPage&)> shown;
  };
  using Text = std::string (SettingsPage::*)() const;
  using Flag = bool (SettingsPage::*)() const;
  auto text = [](std::string_view key, void (SettingsPage::*set)(std::string_view), Text get, Text get_saved,
                 std::string value, nlohmann::json stored) {
    return Case{key, [=](SettingsPage& p) { (p.*set)(value); }, std::move(stored),
                [=](const SettingsPage& p) { return (p.*get)() == value && (p.*get_saved)() == value; }};
  };
  auto flag = [](std::string_view key, void (SettingsPage::*set)(bool), Flag get, Flag get_saved, bool value) {
    return Case{key, [=](SettingsPage& p) { (p.*set)(value); }, value,
                [=](const SettingsPage& p) { return (p.*get)() == value && (p.*get_saved)() == value; }};
  };
  using P = SettingsPage;
  const Case cases[] = {
      text("ThemeMode", &P::set_theme_name, &P::get_theme_name, &P::get_saved_theme_name, "Dark", "Dark"),
      text("MaxHistoryItems", &P::set_max_history_text, &P::get_max_history_text, &P::get_saved_max_history_text,
           "250", 250),
      text("AutoPasteEnabled", &P::set_auto_paste_mode, &P::get_auto_paste_mode, &P::get_saved_auto_paste_mode, "On",
           true),
      text("UiHotKey", &P::set_hotkey_main_text, &P::get_hotkey_main_text, &P::get_saved_hotkey_main_text,
           "Ctrl + Alt + Z", "Ctrl + Alt + Z"),
      text("UiHotKey2", &P::set_hotkey_history_text, &P::get_hotkey_history_text, &P::get_saved_hotkey_history_text,
           "Ctrl + Alt + X", "Ctrl + Alt + X"),
      text("SnippetHotKey", &P::set_hotkey_snippets_text, &P::get_hotkey_snippets_text,
           &P::get_saved_hotkey_snippets_text, "Ctrl + Alt + C", "Ctrl + Alt + C"),
      text("CommandPaletteHotKey", &P::set_hotkey_command_palette_text, &P::get_hotkey_command_palette_text,
           &P::get_saved_hotkey_command_palette_text, "Ctrl + Alt + B", "Ctrl + Alt + B"),
      flag("AdvancedMacroProcessExecutionEnabled", &P::set_advanced_mode_enabled, &P::get_advanced_mode_enabled,
           &P::get_saved_advanced_mode_enabled, true),
      flag("EnableCompactMode", &P::set_compact_mode, &P::get_compact_mode, &P::get_saved_compact_mode, true),
      flag("AutoStart", &P::set_auto_start_enabled, &P::get_auto_start_enabled, &P::get_saved_auto_start_enabled, true),
      flag("EnableFloatingWidget", &P::set_widget_enabled, &P::get_widget_enabled, &P::get_saved_widget_enabled, true),
      flag("ShowFloatingWidgetForText", &P::set_widget_for_text, &P::get_widget_for_text, &P::get_saved_widget_for_text,
           true),
      flag("ShowFloatingWidgetForImage", &P::set_widget_for_image, &P::get_widget_for_image,
           &P::get_saved_widget_for_image, false),
      flag("ShowFloatingWidgetForFilePaths", &P::set_widget_for_files, &P::get_widget_for_files,
           &P::get_saved_widget_for_files, true),
      text("FloatingWidgetWidth", &P::set_widget_width_text, &P::get_widget_width_text, &P::get_saved_widget_width_text,
           "200", 200),
      text("FloatingWidgetHeight", &P::set_widget_height_text, &P::get_widget_height_text,
           &P::get_saved_widget_height_text, "100", 100),
      text("FloatingWidgetDisplayDurationMs", &P::set_widget_duration_text, &P::get_widget_duration_text,
           &P::get_saved_widget_duration_text, "2.25", 2250),
      text("WindowWidth", &P::set_window_width_text, &P::get_window_width_text, &P::get_saved_window_width_text,
           "1200", 1200),
      text("WindowHeight", &P::set_window_height_text, &P::get_window_height_text, &P::get_saved_window_height_text,
           "900", 900),
  };
  for_each_general_setting([&](const auto& setting) {
    EXPECT_TRUE(std::ranges::any_of(cases, [&](const Case& c) { return c.key == setting.text.stored.key; }))
        << setting.text.stored.key << " has no case";
  });
  for (const Case& c : cases) {
    SetUp();
    SettingsPage page = main.facade().settings_page();
    c.edit(page);
    handle_save_settings_requested(page, settings_page_services(main.facade()), read_settings_save_request(page),
                                   *parts);
    QCoreApplication::processEvents();
    EXPECT_EQ(main.facade().get_settings_status_text(), "保存済み") << c.key;
    EXPECT_EQ(open_settings_store(path).value().document.root.value(c.key, nlohmann::json()), c.stored) << c.key;
    EXPECT_TRUE(c.shown(page)) << c.key;
  }
}

// The request takes the edited fields, not their saved twins, and the font field beside the table's rows.
TEST_F(SettingsSave, TheRequestIsReadFromTheEditedFieldsAndTheFontField) {
  SettingsPage page = main.facade().settings_page();
  page.set_theme_name("Light");
  page.set_saved_theme_name("Dark");
  page.set_widget_for_files(true);
  page.set_saved_widget_for_files(false);
  page.set_font_family_input("Noto Sans CJK JP");
  const SaveSettingsRequest request = read_settings_save_request(page);
  EXPECT_EQ(request.theme, "Light");
  EXPECT_TRUE(request.widget_for_files);
  EXPECT_EQ(request.font_family, "Noto Sans CJK JP");
}

TEST_F(SettingsSave, UntouchedDisplayTimeKeepsItsMilliseconds) {
  EXPECT_EQ(main.facade().settings_page().get_widget_duration_text(), "1.5");
  save([](auto& r) { r.max_history = "250"; });
  EXPECT_EQ(stored().floating_widget_display_duration_ms, 1500u);
  EXPECT_EQ(stored().max_history_items, 250u);
  EXPECT_EQ(main.facade().settings_page().get_saved_max_history_text(), "250");
  EXPECT_EQ(**runtime.history_limit->try_lock_tolerant(), 250u);
}

TEST_F(SettingsSave, WindowOnlyChangePlacesTheWindowOnce) {
  save([](auto& r) { r.window_width = "1200"; });
  ASSERT_EQ(placements.size(), 1u);
  EXPECT_EQ(placements[0], std::make_pair(1200.0, 800.0));
  EXPECT_EQ((**runtime.window->try_lock_tolerant()).width, 1200u);
  EXPECT_EQ(main.facade().settings_page().get_saved_window_width_text(), "1200");
  save([](auto&) {});  // nothing changed: no placement
  EXPECT_EQ(placements.size(), 1u);
}

// The card's switches are told to their follower (the running capture) once the save committed them.
TEST_F(SettingsSave, CardSwitchesReachTheirFollowerWithTheSave) {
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

// The open history takes a new limit with the save that changes it; after every save that was written the
// auto-start entry is checked against the AutoStart it stored; a refused save reaches neither.
TEST_F(SettingsSave, TheOpenHistoryAndTheAutoStartEntryFollowWhatWasWritten) {
  const bool auto_start = main.facade().settings_page().get_auto_start_enabled();
  save([](auto& r) { r.max_history = "250"; });
  EXPECT_EQ(held_limits, std::vector<uint64_t>{250});
  EXPECT_EQ(repaired, std::vector<bool>{auto_start});
  save([&](auto& r) { r.auto_start = !auto_start; });
  EXPECT_EQ(held_limits, std::vector<uint64_t>{250}) << "the limit did not change";
  EXPECT_EQ(repaired, (std::vector<bool>{auto_start, !auto_start}));
  save([](auto& r) { r.max_history = "10a"; });
  EXPECT_EQ(held_limits.size(), 1u);
  EXPECT_EQ(repaired.size(), 2u);
}

// The advanced option carries its consent: on creates one and the macro runtime runs under it, saving
// again keeps it and leaves the runtime alone, off clears it and turns the runtime off.
TEST_F(SettingsSave, AdvancedModeSavesItsConsentAndMovesTheMacroRuntimeUnderIt) {
  const auto& applied = macros->applied;
  auto consent = [&] { return read_global_macro_consent(open_settings_store(path).value().document, *parts->sealer); };

  save([](auto& r) { r.advanced_mode = true; });
  EXPECT_TRUE(stored().advanced_macro_process_execution_enabled);
  const auto first = consent();
  ASSERT_TRUE(first.has_value());
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], std::make_pair(true, first));
  EXPECT_TRUE(runtime.advanced_macro_execution->load());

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
  EXPECT_EQ(**runtime.theme->try_lock_tolerant(), ThemeMode::Dark);
  EXPECT_TRUE(runtime.auto_paste_enabled->load());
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

TEST_F(SettingsSaveWithHotkeys, ARefusedGrabNamesTheSlotAndTheKey) {
  keys.hold_elsewhere(kModControl | kModAlt, 'S');
  struct Case {
    const char* name;
    std::function<void(SaveSettingsRequest&)> edit;
    const char* status;
  } cases[] = {
      {"the palette's key given to the main slot",
       [](auto& r) {
         r.main_hotkey = "Ctrl + Shift + P";
         r.palette_hotkey = "Ctrl + Shift + Q";
       },
       "保存できません。ホットキー Ctrl + Shift + P はまだ「コマンドパレット (ホットキー)」が使っているため、"
       "「メインウィンドウ表示 (ホットキー 1: 変換)」に移せません。先に「コマンドパレット (ホットキー)」を変えて"
       "保存してください。"},
      {"the main key given to the history slot",
       [](auto& r) {
         r.main_hotkey = "";
         r.history_hotkey = "ctrl+shift+v";
       },
       "保存できません。ホットキー ctrl+shift+v はまだ「メインウィンドウ表示 (ホットキー 1: 変換)」が使っているため、"
       "「メインウィンドウ表示 (ホットキー 2: 履歴)」に移せません。先に「メインウィンドウ表示 (ホットキー 1: 変換)」を"
       "変えて保存してください。"},
      {"a key another program holds", [](auto& r) { r.snippet_hotkey = "Ctrl + Alt + S"; },
       "保存できません。「定型文メニュー (ホットキー)」のホットキー Ctrl + Alt + S は他のプログラムに使われています。"
       "別の組み合わせを選んでください。"},
  };
  const auto grabs = keys.grabbed();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = read_file_text(path);
    save(c.edit);
    EXPECT_EQ(main.facade().get_settings_status_text(), c.status);
    EXPECT_EQ(read_file_text(path), before);
    EXPECT_EQ(keys.grabbed(), grabs);
  }
}

TEST_F(SettingsSaveWithHotkeys, AKeyMovedInTwoSavesIsTaken) {
  save([](auto& r) { r.palette_hotkey = "Ctrl + Shift + Q"; });
  save([](auto& r) { r.main_hotkey = "Ctrl + Shift + P"; });
  EXPECT_EQ(main.facade().get_settings_status_text(), kSettingsSavedText);
  EXPECT_EQ(stored().ui_hot_key, "Ctrl + Shift + P");
  EXPECT_EQ(table.slot_for_id(kHotkeyBankB + 0), HotkeySlot::Main);
}

TEST_F(SettingsSave, StoppingGateSavesNothing) {
  ASSERT_TRUE(lifecycle_gate_begin_shutdown(*parts->gate));
  const std::string before = read_file_text(path);
  const std::string status = main.facade().get_settings_status_text();
  save([](auto& r) { r.max_history = "7"; });
  EXPECT_EQ(read_file_text(path), before);
  EXPECT_EQ(main.facade().get_settings_status_text(), status);
  EXPECT_EQ(main.facade().settings_page().get_saved_max_history_text(), "100");
}

}  // namespace
}  // namespace rararodar
