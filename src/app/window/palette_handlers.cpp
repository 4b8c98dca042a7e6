/*
 * Runs palette commands and keeps the settings form's single edit buffer in step with the field
 * being edited. A command string is parsed, then acts on the window, on the capture commands or on
 * PalettePages. For the settings, the page's capture field id names the open field and its edit
 * value holds the text being typed; kEditableFields links that id to the getter and setter. The
 * installed handlers check the thread and that their target is alive before they touch it.
 */
#include "app/window/palette_handlers.h"

#include <array>
#include <utility>

#include "app/settings_form/general_settings_form.h"
#include "platform/screen_clip.h"
#include "ui/navigation_rules.h"
#include "ui/palette_command.h"

namespace rararodar {
namespace {

// Only the theme changes: every other argument is the saved value, so unsaved form edits stay unsaved.
SaveSettingsRequest saved_settings_with_theme(const MainWindow& w, std::string theme) {
  GeneralSettingsForm saved = read_saved_settings_form(w.settings_page());
  saved.theme = std::move(theme);
  return settings_save_request(saved, w.get_content_font_family());
}

// Ties a field id to the SettingsPage accessors of its value, so that committing and opening need
// no branch per field.
struct EditableField {
  std::string_view id;
  std::string (SettingsPage::*get)() const;
  void (SettingsPage::*set)(std::string_view);
};

// Lookup is by id, so the order of rows is free. Keep the size equal to the number of rows: a
// spare entry would have an empty id and null member pointers, and an empty capture field would
// then match it.
constexpr std::array<EditableField, 7> kEditableFields{{
    {"auto", &SettingsPage::get_auto_paste_mode, &SettingsPage::set_auto_paste_mode},
    {"theme", &SettingsPage::get_theme_name, &SettingsPage::set_theme_name},
    {"hotkey", &SettingsPage::get_hotkey_main_text, &SettingsPage::set_hotkey_main_text},
    {"history", &SettingsPage::get_max_history_text, &SettingsPage::set_max_history_text},
    {"hotkey-secondary", &SettingsPage::get_hotkey_history_text, &SettingsPage::set_hotkey_history_text},
    {"hotkey-snippets", &SettingsPage::get_hotkey_snippets_text, &SettingsPage::set_hotkey_snippets_text},
    {"hotkey-command-palette", &SettingsPage::get_hotkey_command_palette_text,
     &SettingsPage::set_hotkey_command_palette_text},
}};

// The pointer refers to the static table and stays valid. Null means the id has no row, which
// callers take as nothing to commit or open.
const EditableField* editable_field(std::string_view id) {
  for (const EditableField& field : kEditableFields) {
    if (field.id == id) return &field;
  }
  return nullptr;
}

// Only a missing tool gets its own message; any other error from start() is shown as the general
// failure, without its text.
std::string_view screen_capture_start_text(ScreenCaptureCommands& capture) {
  const auto started = capture.start();
  if (started) return kCaptureStartedText;
  return started.error() == kScreenClipToolMissing ? kCaptureToolMissingText : kCaptureStartFailedText;
}

}  // namespace

void run_palette_command(MainWindow& window, std::string_view command, ScreenCaptureCommands& capture,
                         PalettePages& pages) {
  const PaletteCommand parsed = parse_palette_command(command);
  switch (parsed.kind) {
    case PaletteCommandKind::unknown:
      window.set_status_text(kUnknownCommandText);
      return;
    case PaletteCommandKind::navigate:
      window.set_current_page(parsed.argument);
      // The page is switched first; only "settings" needs a further step to open.
      if (parsed.argument == "settings") pages.open_settings(window);
      break;
    case PaletteCommandKind::switch_theme: {
      // The next theme follows from the window's current mode, while the other values of the
      // request are the saved ones.
      const QString theme = next_theme(QString::fromStdString(window.get_theme_mode()));
      pages.save_settings(window, saved_settings_with_theme(window, theme.toStdString()));
      break;
    }
    case PaletteCommandKind::show_shortcut_help:
      // Set before the help is shown, so whatever reacts to it becoming visible finds the flag in
      // place.
      window.set_shortcut_help_from_palette(true);
      window.set_shortcut_help_visible(true);
      break;
    case PaletteCommandKind::start_screen_capture:
      window.set_status_text(screen_capture_start_text(capture));
      break;
    case PaletteCommandKind::cancel_screen_capture:
      window.set_status_text(capture.cancel() ? kCaptureCancelledText : kCaptureNotWaitingText);
      break;
    case PaletteCommandKind::run_transformation:
      pages.run_transformation(window, parsed.argument);
      break;
    case PaletteCommandKind::copy_snippet:
      pages.copy_snippet(window, parsed.argument);
      break;
  }
  // Each case that breaks ends here, a capture that failed to start included; its message stays in
  // the status line.
  window.command_palette().set_command_palette_visible(false);
}

void install_execute_command_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate,
                                     std::thread::id ui_thread, std::shared_ptr<ScreenCaptureCommands> capture,
                                     std::shared_ptr<PalettePages> pages) {
  // The handler shares ownership of capture and pages, so they live as long as it does. Both are
  // dereferenced without a check and must not be null.
  window.on_execute_command_requested([window, gate = std::move(gate), ui_thread, capture = std::move(capture),
                                       pages = std::move(pages)](const std::string& command) mutable {
    auto token = lifecycle_gate_enter(gate);
    if (!token || std::this_thread::get_id() != ui_thread || !window.alive()) return;
    run_palette_command(window, command, *capture, *pages);
  });
}

void commit_and_begin_settings_field(SettingsPage& page, std::string_view field_id) {
  // The commit must come first, because opening the next field overwrites the buffer. With
  // "history" open, "500" in the buffer and "theme" requested, set_max_history_text gets "500",
  // then the capture field becomes "theme" and the buffer takes the theme name.
  if (const EditableField* open = editable_field(page.get_hotkey_capture_field())) {
    (page.*open->set)(page.get_settings_edit_value());
  }
  // An id without a row still commits the open field, but leaves it open with the buffer
  // unchanged.
  if (const EditableField* next = editable_field(field_id)) {
    page.set_hotkey_capture_field(next->id);
    page.set_settings_edit_value((page.*next->get)());
  }
}

void install_settings_field_commit_handler(MainWindow& window, std::shared_ptr<LifecycleGate> gate,
                                           std::thread::id ui_thread) {
  window.settings_page().on_settings_field_commit_requested(
      [page = window.settings_page(), gate = std::move(gate), ui_thread](
          const std::string& field_id) mutable {
        auto token = lifecycle_gate_enter(gate);
        if (!token || std::this_thread::get_id() != ui_thread || !page.alive()) return;
        commit_and_begin_settings_field(page, field_id);
      });
}

void install_settings_changed_handler(MainWindow& window, std::thread::id ui_thread, SettingsChangeNote note) {
  window.on_settings_changed(
      [window, ui_thread, note = std::move(note)](const std::string& group) mutable {
        if (std::this_thread::get_id() != ui_thread || !window.alive()) return;
        // The group name is passed on as received; nothing here checks it.
        note(window, group);
      });
}

}  // namespace rararodar
