#include "app/wiring/handler_table.h"

#include <array>

#include "app/ai_consent/ai_consent_handlers.h"
#include "app/custom_ai/custom_ai_command_wiring.h"
#include "app/ai_settings/ai_form_handlers.h"
#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_setup_wizard_handlers.h"
#include "app/ai_settings/model_catalog_refresh.h"
#include "app/ai_settings/smart_actions_switch.h"
#include "app/home_page/home_keys.h"
#include "app/home_page/transformation_run_handlers.h"
#include "app/update_page/update_handlers.h"
#include "app/history_page/history_handlers.h"
#include "app/history_page/history_keys.h"
#include "app/window/keyboard_handlers.h"
#include "app/macro_settings/approval_handlers.h"
#include "app/macro_settings/macro_list.h"
#include "app/macro_settings/policy_handlers.h"
#include "app/macro_editor/macro_approval_prompt.h"
#include "app/macro_editor/macro_editor_wiring.h"
#include "app/window/palette_handlers.h"
#include "app/home_page/preview_switch_handlers.h"
#include "app/wiring/page_wiring.h"
#include "app/wiring/palette_page_requests.h"
#include "app/wiring/screen_capture_commands.h"
#include "app/wiring/settings_page_open.h"
#include "app/snippets_page/snippet_handlers.h"
#include "app/snippets_page/snippet_keys.h"
#include "app/settings_page/font_candidate_filter.h"
#include "app/settings_page/settings_autosave.h"
#include "app/settings_page/settings_save_handler.h"
#include "app/window/window_handlers.h"
#include "ui/custom_ai_sort.h"

namespace rararodar {

AiSettingsParts ai_settings_parts(const HandlerContext& context) {
  return {context.gate, context.ui_thread, context.settings, context.sealer, context.ai_settings, context.main_window};
}

namespace {

// The pages' own installers take only what they use; these hand it to them from the context.
template <void (*Install)(MainWindow&, const WindowHandlerFrame&)>
void install_on_frame(MainWindow& window, const HandlerContext& context) {
  Install(window, {context.main_window, context.ui_thread, context.gate});
}

template <void (*Install)(MainWindow&, const AiSettingsParts&)>
void install_on_ai_parts(MainWindow& window, const HandlerContext& context) {
  Install(window, ai_settings_parts(context));
}

template <void (*Install)(MainWindow&, std::shared_ptr<MacroApprovalAdmin>)>
void install_on_approvals(MainWindow& window, const HandlerContext& context) {
  Install(window, context.macro_approvals);
}

template <void (*Install)(MainWindow&, std::shared_ptr<NamedMutex<SettingsStore>>)>
void install_on_settings(MainWindow& window, const HandlerContext& context) {
  Install(window, context.settings);
}

void install_save_settings_row(MainWindow& window, const HandlerContext& context) {
  install_save_settings_handler(window, context.settings_save);
}

void install_settings_field_commit_row(MainWindow& window, const HandlerContext& context) {
  install_settings_field_commit_handler(window, context.gate, context.ui_thread);
}

void install_emergency_stop_row(MainWindow& window, const HandlerContext& context) {
  install_emergency_stop_handler(window, context.stop_macro_requests.function);
}

void install_advanced_mode_toggle_row(MainWindow& window, const HandlerContext& context) {
  install_advanced_mode_toggle_handler(window, {context.settings, context.sealer, context.live_settings,
                                                context.confirm_advanced_mode.function, context.macro_approvals});
}

// The history page's handlers take the page's own model and the page wiring's history context.
using HistoryIdHandler = void (*)(HistoryHandlerContext&, HistoryPage, std::string_view);

template <auto Setter, HistoryIdHandler Handler>
void install_history_id_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.history) return;
  HistoryPage page = window.history_page();
  (page.*Setter)([history = context.history, page](const std::string& id) { Handler(*history, page, id); });
}

void install_undo_history_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.history) return;
  window.history_page().on_undo_history_delete_requested(
      [history = context.history, page = window.history_page()] { undo_history_delete_requested(*history, page); });
}

void install_clear_history_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.history) return;
  window.history_page().on_clear_unpinned_history_requested(
      [history = context.history, page = window.history_page()] { clear_unpinned_history_requested(*history, page); });
}

void install_history_row_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.history) return;
  window.history_page().on_history_row_under_cursor(
      [history = context.history, page = window.history_page()](float a, float b) {
        return history_row_under_cursor(*history, page, a, b);
      });
}

void install_history_tooltip_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.history) return;
  window.history_page().on_history_tooltip_requested(
      [history = context.history, page = window.history_page()](std::string_view id) {
        history_tooltip_requested(*history, page, id);
      });
}


// The home page's runs, pins and images work on the page wiring's run context.
template <void (*Install)(MainWindow&, const std::shared_ptr<TransformationRunContext>&)>
void install_run_handler(MainWindow& window, const HandlerContext& context) {
  if (context.pages) Install(window, context.pages->run_context());
}

// The preview switches work on the clipboard content the home page shows.
template <void (*Install)(HomePage, const PreviewSwitchAdmission&, std::shared_ptr<ClipboardSnapshot>)>
void install_preview_handler(MainWindow& window, const HandlerContext& context) {
  if (context.history) Install(window.home_page(), {context.gate, context.ui_thread}, context.history->snapshot);
}

// The snippets page's handlers work on the page's own model and the snippet context.
using SnippetTextHandler = void (*)(SnippetHandlerContext&, SnippetsPage&, std::string_view);

template <auto Setter, SnippetTextHandler Handler>
void install_snippet_text_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.snippets) return;
  SnippetsPage page = window.snippets_page();
  (page.*Setter)([snippets = context.snippets, page](const std::string& text) mutable {
    Handler(*snippets, page, text);
  });
}

void install_save_snippet_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.snippets) return;
  window.snippets_page().on_save_snippet_requested(
      [snippets = context.snippets, page = window.snippets_page()](
          const std::string& id, const std::string& title, const std::string& group, const std::string& memo,
          const std::string& content, bool keep) mutable {
        save_snippet_requested(*snippets, page, SnippetForm{id, title, group, memo, content, keep});
      });
}

void install_undo_snippet_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.snippets) return;
  window.snippets_page().on_undo_snippet_delete_requested(
      [snippets = context.snippets, page = window.snippets_page()]() mutable {
        undo_snippet_delete_requested(*snippets, page);
      });
}

void install_copy_snippet_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.snippets) return;
  window.snippets_page().on_copy_snippet_requested(
      [snippets = context.snippets, page = window.snippets_page()](const std::string& id, bool paste) mutable {
        copy_snippet_requested(*snippets, page, id, paste);
      });
}

// The list pages' keys go to the shown page's own key handler; without its context a page takes no key.
void install_shortcut_keys(MainWindow& window, const HandlerContext& context) {
  window.on_shortcut_key_pressed([window, ui_thread = context.ui_thread,
                                  run = context.pages ? context.pages->run_context() : nullptr,
                                  history = context.history, snippets = context.snippets,
                                  snippets_page = window.snippets_page()](
                                     const std::string& key, bool ctrl, bool /*shift*/, bool alt) mutable {
    if (std::this_thread::get_id() != ui_thread || !window.alive()) return false;
    // A surface over the page holds the keys: the page behind takes none.
    if (window.get_surface_holds_keys()) return false;
    const std::string page = window.get_current_page();
    if (page == "home")
      return run && home_key_pressed(run, window.home_page(), HomePageServices(window), key, ctrl, alt);
    if (page == "history") return history && history_key_pressed(*history, window, key, ctrl);
    if (page == "snippets") return snippets && snippet_key_pressed(*snippets, snippets_page, key, ctrl);
    return false;
  });
}

// The palette's search rebuilds its entries through the page wiring, which holds the sources.
void install_palette_query_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.pages) return;
  window.command_palette().on_command_palette_query_changed(
      [pages = std::weak_ptr(context.pages)](const std::string& query) {
        if (auto held = pages.lock()) held->palette_query_changed(query);
      });
}

// The home page's filter rebuilds its list through the page wiring, which holds the sources.
void install_transformation_query_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.pages) return;
  window.home_page().on_transformation_query_changed([pages = std::weak_ptr(context.pages)](const std::string& query) {
    if (auto held = pages.lock()) held->transformation_query_changed(query);
  });
}

// The AI section's apply and switch hold the AI settings parts, not the context.
std::function<void(MainWindow&)> ai_settings_apply(const HandlerContext& context) {
  if (!context.ai_settings) return {};
  return [parts = ai_settings_parts(context)](MainWindow& shown) {
    apply_ai_settings_from_form(shown.ai_settings_page(), ai_settings_window_services(shown), parts);
  };
}

std::function<void()> smart_actions_switch_off(MainWindow& window, const HandlerContext& context) {
  return [page = window.ai_settings_page(), services = ai_settings_window_services(window),
          parts = ai_settings_parts(context)] { smart_actions_enabled_changed(page, services, parts, false); };
}

// The screen-capture commands wait on the capture road; without the pages they report that nothing started.
void install_palette_command_handler(MainWindow& window, const HandlerContext& context) {
  std::function<std::shared_ptr<ClipboardCaptureContext>()> capture_road;
  if (context.pages) {
    capture_road = [pages = std::weak_ptr(context.pages)] {
      auto held = pages.lock();
      return held ? held->capture_context() : nullptr;
    };
  }
  auto capture = std::make_shared<CaptureRoadScreenCapture>(std::move(capture_road),
                                                           std::make_shared<DesktopScreenClipLauncher>(), window);
  auto pages = std::make_shared<PalettePageRequests>(
      PalettePageHandlers{.open_settings = settings_page_refresh(context),
                          .settings_save = context.settings_save,
                          .run = context.pages ? context.pages->run_context() : nullptr,
                          .snippets = context.snippets});
  install_execute_command_handler(window, context.gate, context.ui_thread, std::move(capture), std::move(pages));
}

// The autosave's note for every settings road: the general save and the AI apply are the pages' own
// handlers, and the pending groups are the context's, so all roads share one save.
SettingsChangeNote settings_change_note(const HandlerContext& context) {
  SettingsChangeTick tick{.apply_ai = ai_settings_apply(context), .save_general = context.settings_save};
  return [pending = context.pending_settings_changes, tick = std::move(tick)](MainWindow& shown, std::string_view group) {
    note_settings_change(shown, group, pending, tick);
  };
}

void install_settings_change_handler(MainWindow& window, const HandlerContext& context) {
  install_settings_changed_handler(window, context.ui_thread, settings_change_note(context));
}

void install_hotkey_capture(MainWindow& window, const HandlerContext& context) {
  install_hotkey_capture_handler(window, context.gate, context.ui_thread, settings_change_note(context));
}

void install_ai_provider_choice(MainWindow& window, const HandlerContext& context) {
  install_ai_provider_changed_handler(window, ai_settings_parts(context), settings_change_note(context));
}

void install_font_families_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.installed_font_families) return;
  install_font_filter_handler(window, context.ui_thread, context.installed_font_families);
}

// The custom AI table's sort works on the rows the page holds; it needs nothing of the context.
void install_custom_ai_sort(MainWindow& window, const HandlerContext&) {
  install_custom_ai_sort_handler(window.custom_ai_page());
}

void install_macro_sort(MainWindow& window, const HandlerContext&) { install_macro_sort_handler(window.macro_page()); }

UpdateHandlerFrame update_handler_frame(const HandlerContext& context) {
  return {context.gate, context.ui_thread, context.main_window.data()};
}

void install_update_check_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.update) return;
  window.update_page().on_check_for_updates_requested(
      [page = window.update_page(), frame = update_handler_frame(context), update = context.update] {
        check_for_updates_requested(page, frame, *update);
      });
}

void install_update_install_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.update) return;
  window.update_page().on_install_update_requested(
      [page = window.update_page(), frame = update_handler_frame(context), update = context.update] {
        install_update_requested(page, frame, *update);
      });
}

void install_update_cancel_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.update) return;
  window.update_page().on_cancel_update_download_requested(
      [update = context.update] { cancel_update_download_requested(*update); });
}

template <MacroEditorInstaller Install>
void install_macro_editor_row(MainWindow& window, const HandlerContext& context) {
  if (context.macro_editor) Install(window, context.macro_editor);
}

// Rebuilds the home page's list and the palette, which offer the saved macros to run.
std::function<void()> run_choices_refresher(const HandlerContext& context) {
  return [pages = std::weak_ptr(context.pages)] {
    if (auto held = pages.lock()) held->run_choices_changed();
  };
}

// A saved macro is offered at once on the home page's list and in the palette, and a deleted one no longer.
void install_save_macro_row(MainWindow& window, const HandlerContext& context) {
  if (context.macro_editor) install_save_macro_handler(window, context.macro_editor, run_choices_refresher(context));
}

void install_delete_macro_row(MainWindow& window, const HandlerContext& context) {
  if (context.macro_editor) install_delete_macro_handler(window, context.macro_editor, run_choices_refresher(context));
}

// AI drafting asks the consent question's own handler when the consent is missing.
void install_generate_macro_row(MainWindow& window, const HandlerContext& context) {
  if (!context.macro_editor) return;
  AiConsentRequest ask_consent;
  if (context.ai_consent) {
    ask_consent = [consent = context.ai_consent](MainWindow& shown, std::string_view purpose,
                                                 std::string_view payload) {
      request_ai_consent(shown.ai_consent_dialog(), ai_consent_services(shown), consent, purpose, payload);
    };
  }
  install_generate_macro_handler(window, context.macro_editor, std::move(ask_consent));
}

// The run an approval repeats: the home page's, on the window's services.
class HomePageRunRepeat final : public ApprovedRunRepeat {
 public:
  HomePageRunRepeat(std::shared_ptr<TransformationRunContext> run, MainWindow& window)
      : run_(std::move(run)), page_(window.home_page()), services_(window) {}
  void repeat_run(const std::string& transformation_id, const std::string& argument,
                  bool use_loaded_content) override {
    run_transformation_requested(page_, services_, run_, transformation_id, argument, use_loaded_content);
  }

 private:
  std::shared_ptr<TransformationRunContext> run_;
  HomePage page_;
  HomePageServices services_;
};

// An approval reads the settings page's approvals again and repeats the waiting run on the home page.
void install_macro_approval_row(MainWindow& window, const HandlerContext& context) {
  if (!context.macro_approval) return;
  MacroApprovalFollowUp after;
  if (context.macro_approvals) {
    after.refresh_approvals = [approvals = context.macro_approvals, macro_page = window.macro_page()]() mutable {
      refresh_approvals_handler(macro_page, *approvals);
    };
  }
  if (context.pages) after.run = std::make_shared<HomePageRunRepeat>(context.pages->run_context(), window);
  install_macro_approval_prompt(window.macro_approval_dialog(), macro_approval_services(window),
                                context.macro_approval, std::move(after));
}

template <void (*Install)(MainWindow&, const std::shared_ptr<AiConsentContext>&)>
void install_ai_consent_handler(MainWindow& window, const HandlerContext& context) {
  if (context.ai_consent) Install(window, context.ai_consent);
}

void install_request_consent(MainWindow& window, const std::shared_ptr<AiConsentContext>& consent) {
  window.on_request_ai_consent([dialog = window.ai_consent_dialog(), services = ai_consent_services(window), consent](
                                   const std::string& purpose, const std::string& payload) {
    request_ai_consent(dialog, services, consent, purpose, payload);
  });
}

// The Smart Actions consent a confirm records goes into the AI settings and the settings file.
void install_confirm_consent(MainWindow& window, const HandlerContext& context) {
  if (!context.ai_consent) return;
  window.ai_consent_dialog().on_confirm_ai_consent_requested(
      [dialog = window.ai_consent_dialog(), services = ai_consent_services(window), consent = context.ai_consent,
       smart_actions = SmartActionsConsentCommit(context.ai_settings, context.settings)](const std::string& purpose) {
        confirm_ai_consent_requested(dialog, services, consent, smart_actions, purpose);
      });
}

void install_dismiss_consent(MainWindow& window, const std::shared_ptr<AiConsentContext>& consent) {
  window.ai_consent_dialog().on_ai_consent_dismissed([dialog = window.ai_consent_dialog(),
                                                      services = ai_consent_services(window),
                                                      consent] { ai_consent_dismissed(dialog, services, consent); });
}

// Withdrawing the Smart Actions consent is the Smart Actions switch turned off.
void install_revoke_consent(MainWindow& window, const HandlerContext& context) {
  if (!context.ai_consent) return;
  window.on_revoke_ai_consent_requested([dialog = window.ai_consent_dialog(), services = ai_consent_services(window),
                                         consent = context.ai_consent,
                                         switch_off = smart_actions_switch_off(window, context)](const std::string& purpose) {
    revoke_ai_consent_requested(dialog, services, consent, purpose, switch_off);
  });
}

// The pages' lists follow a change of the custom AI commands while the pages are there; without them only
// the commands' own table shows them.
class PagesFollowCustomAi final : public CustomAiCommandsFollower {
 public:
  explicit PagesFollowCustomAi(std::weak_ptr<PageWiring> pages) : pages_(std::move(pages)) {}
  void custom_ai_commands_changed() override {
    if (auto held = pages_.lock()) held->run_choices_changed();
  }

 private:
  std::weak_ptr<PageWiring> pages_;
};

std::shared_ptr<CustomAiCommandsFollower> custom_ai_follower(const HandlerContext& context) {
  return std::make_shared<PagesFollowCustomAi>(context.pages);
}

void install_save_custom_ai_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.custom_ai) return;
  window.custom_ai_page().on_save_custom_ai_command_requested(
      [page = window.custom_ai_page(), services = custom_ai_window_services(window), custom_ai = context.custom_ai,
       follower = custom_ai_follower(context)](
          const std::string& id, const std::string& name, const std::string& description, const std::string& prompt,
          const std::string& icon, const std::string& input, const std::string& output, bool enabled) {
        save_custom_ai_command_requested(
            page, services, *custom_ai, *follower,
            CustomAiCommandForm{id, name, description, prompt, icon, input, output, enabled});
      });
  watch_custom_ai_editor(window.custom_ai_page(), context.custom_ai);
}

void install_delete_custom_ai_handler(MainWindow& window, const HandlerContext& context) {
  if (!context.custom_ai) return;
  window.custom_ai_page().on_delete_custom_ai_command_requested(
      [page = window.custom_ai_page(), services = custom_ai_window_services(window), custom_ai = context.custom_ai,
       follower = custom_ai_follower(context)](const std::string& id) {
        delete_custom_ai_command_requested(page, services, *custom_ai, *follower, id);
      });
}

constexpr std::array kRows = {
    HandlerRow{"localize_text", install_on_frame<install_localize_text_handler>},
    HandlerRow{"window_drag_started", install_on_frame<install_window_drag_handler>},
    HandlerRow{"show_license_requested", install_on_frame<install_show_license_handler>},
    HandlerRow{"hide_window_requested", install_on_frame<install_hide_window_handler>},
    HandlerRow{"open_settings_requested", install_open_settings_handler},
    HandlerRow{"save_settings_requested", install_save_settings_row},
    HandlerRow{"discard_settings_changes_requested", install_on_frame<install_discard_settings_handler>},
    HandlerRow{"delete_history_item_requested",
               install_history_id_handler<&HistoryPage::on_delete_history_item_requested,
                                          delete_history_item_requested>},
    HandlerRow{"toggle_history_pin_requested",
               install_history_id_handler<&HistoryPage::on_toggle_history_pin_requested, toggle_history_pin_requested>},
    HandlerRow{"copy_history_result_requested",
               install_history_id_handler<&HistoryPage::on_copy_history_result_requested,
                                          copy_history_result_requested>},
    HandlerRow{"copy_history_item_requested",
               install_history_id_handler<&HistoryPage::on_copy_history_item_requested, copy_history_item_requested>},
    HandlerRow{"send_history_to_transform_requested",
               install_history_id_handler<&HistoryPage::on_send_history_to_transform_requested,
                                          send_history_to_transform_requested>},
    HandlerRow{"history_search_changed",
               install_history_id_handler<&HistoryPage::on_history_search_changed, history_search_changed>},
    HandlerRow{"undo_history_delete_requested", install_undo_history_handler},
    HandlerRow{"clear_unpinned_history_requested", install_clear_history_handler},
    HandlerRow{"history_row_under_cursor", install_history_row_handler},
    HandlerRow{"history_tooltip_requested", install_history_tooltip_handler},
    HandlerRow{"run_transformation_requested", install_run_handler<install_run_transformation_handler>},
    HandlerRow{"toggle_transformation_pin_requested", install_run_handler<install_transformation_pin_handler>},
    HandlerRow{"generate_image_requested", install_run_handler<install_generate_image_handler>},
    HandlerRow{"clipboard_format_selected", install_preview_handler<install_format_selected_handler>},
    HandlerRow{"rich_preview_toggled", install_preview_handler<install_rich_preview_handler>},
    HandlerRow{"json_node_toggled", install_preview_handler<install_json_node_handler>},
    HandlerRow{"shortcut_key_pressed", install_shortcut_keys},
    HandlerRow{"save_snippet_requested", install_save_snippet_handler},
    HandlerRow{"delete_snippet_requested",
               install_snippet_text_handler<&SnippetsPage::on_delete_snippet_requested, delete_snippet_requested>},
    HandlerRow{"undo_snippet_delete_requested", install_undo_snippet_handler},
    HandlerRow{"copy_snippet_requested", install_copy_snippet_handler},
    HandlerRow{"preview_snippet_requested",
               install_snippet_text_handler<&SnippetsPage::on_preview_snippet_requested, preview_snippet_requested>},
    HandlerRow{"snippet_search_changed",
               install_snippet_text_handler<&SnippetsPage::on_snippet_search_changed, snippet_search_changed>},
    HandlerRow{"snippet_group_selected",
               install_snippet_text_handler<&SnippetsPage::on_snippet_group_selected, snippet_group_selected>},
    HandlerRow{"command_palette_query_changed", install_palette_query_handler},
    HandlerRow{"transformation_query_changed", install_transformation_query_handler},
    HandlerRow{"execute_command_requested", install_palette_command_handler},
    HandlerRow{"hotkey_key_captured", install_hotkey_capture},
    HandlerRow{"settings_field_commit_requested", install_settings_field_commit_row},
    HandlerRow{"settings_changed", install_settings_change_handler},
    HandlerRow{"font_filter_changed", install_font_families_handler},
    HandlerRow{"check_for_updates_requested", install_update_check_handler},
    HandlerRow{"install_update_requested", install_update_install_handler},
    HandlerRow{"cancel_update_download_requested", install_update_cancel_handler},
    HandlerRow{"delete_command_policy_requested", install_on_settings<install_delete_command_policy_handler>},
    HandlerRow{"delete_network_policy_requested", install_on_settings<install_delete_network_policy_handler>},
    HandlerRow{"save_network_policy_requested", install_on_settings<install_save_network_policy_handler>},
    HandlerRow{"refresh_approvals_requested", install_on_approvals<install_refresh_approvals_handler>},
    HandlerRow{"revoke_definition_approvals_requested",
               install_on_approvals<install_revoke_definition_approvals_handler>},
    HandlerRow{"revoke_all_approvals_requested", install_on_approvals<install_revoke_all_approvals_handler>},
    HandlerRow{"emergency_stop_macros_requested", install_emergency_stop_row},
    HandlerRow{"advanced_mode_toggle_requested", install_advanced_mode_toggle_row},
    HandlerRow{"check_macro_input_requested", install_macro_editor_row<install_check_macro_input_handler>},
    HandlerRow{"save_macro_requested", install_save_macro_row},
    HandlerRow{"delete_macro_requested", install_delete_macro_row},
    HandlerRow{"generate_macro_with_ai_requested", install_generate_macro_row},
    HandlerRow{"undo_macro_draft_requested", install_macro_editor_row<install_undo_macro_draft_handler>},
    HandlerRow{"run_macro_requested", install_macro_editor_row<install_run_macro_handler>},
    HandlerRow{"approve_macro_definition_requested", install_macro_approval_row},
    HandlerRow{"sort_macros_requested", install_macro_sort},
    HandlerRow{"sort_custom_ai_commands_requested", install_custom_ai_sort},
    HandlerRow{"request_ai_consent", install_ai_consent_handler<install_request_consent>},
    HandlerRow{"confirm_ai_consent_requested", install_confirm_consent},
    HandlerRow{"ai_consent_dismissed", install_ai_consent_handler<install_dismiss_consent>},
    HandlerRow{"revoke_ai_consent_requested", install_revoke_consent},
    HandlerRow{"save_custom_ai_command_requested", install_save_custom_ai_handler},
    HandlerRow{"delete_custom_ai_command_requested", install_delete_custom_ai_handler},
    HandlerRow{"ai_provider_changed", install_ai_provider_choice},
    HandlerRow{"model_selected", install_on_ai_parts<install_model_selected_handler>},
    HandlerRow{"open_provider_page_requested", install_on_ai_parts<install_open_provider_page_handler>},
    HandlerRow{"cancel_ai_transformation_requested", install_on_ai_parts<install_cancel_ai_transformation_handler>},
    HandlerRow{"cancel_smart_actions_requested", install_on_ai_parts<install_cancel_smart_actions_handler>},
    HandlerRow{"cancel_smart_snippet_preview_requested",
               install_on_ai_parts<install_cancel_smart_snippet_preview_handler>},
    HandlerRow{"open_ai_setup_wizard_requested", install_on_ai_parts<install_open_ai_setup_wizard_handler>},
    HandlerRow{"smart_actions_enabled_changed", install_on_ai_parts<install_smart_actions_enabled_handler>},
    HandlerRow{"ai_preference_changed", install_on_ai_parts<install_ai_preference_handler>},
};

}  // namespace

std::span<const HandlerRow> main_window_handler_table() { return kRows; }

void install_main_window_handlers(MainWindow& window, const HandlerContext& context) {
  for (const auto& row : kRows) row.install(window, context);
}

}  // namespace rararodar
