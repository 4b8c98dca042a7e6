/*
 * Serves the AI form: changing the provider, picking a model, opening a provider's page and
 * cancelling AI work or a snippet preview. The handlers are free functions over a page or the
 * window's services, and the install functions at the end tie them to the callbacks. Page and
 * status writes happen only on the UI thread named in the parts. The cancels and the model choice
 * also hold a lifecycle token while they work.
 */
#include "app/ai_settings/ai_form_handlers.h"

#include "ai/ai_background_workers.h"
#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_settings_context.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/settings_reader.h"

namespace rararodar {

namespace {

bool on_ui_thread(const AiSettingsParts& parts) { return std::this_thread::get_id() == parts.ui_thread; }

// The frame of the gated handlers: a token and the UI thread.
template <typename Work>
void gated(const AiSettingsParts& parts, Work&& work) {
  // The token is a local, so it is held until the work has returned. With no token, or on another
  // thread, the work is silently skipped.
  auto token = lifecycle_gate_enter(parts.gate);
  if (!token || !on_ui_thread(parts)) return;
  work();
}

// The same for a handler that writes a page: the page must still be there.
template <typename View, typename Work>
void gated(const View& view, const AiSettingsParts& parts, Work&& work) {
  // The page is asked inside the gated frame, so `alive` is called on the UI thread, with the
  // token held, directly before the work.
  gated(parts, [&] {
    if (view.alive()) work();
  });
}

void show(const std::function<void(std::string_view)>& line, std::string_view text) {
  // An empty callback is passed over, since calling an empty std::function throws.
  if (line) line(text);
}

struct PageRow {
  std::string_view key;
  std::string_view address;
};

constexpr PageRow kProviderPages[] = {
    {"DeveloperApi", "https://ai.google.dev/gemini-api/docs/api-key"},
    {"VertexAi", "https://cloud.google.com/vertex-ai/generative-ai/docs/start/api-keys"},
    {"OpenAI", "https://platform.openai.com/api-keys"},
    {"Anthropic", "https://console.anthropic.com/settings/keys"},
    {"Ollama", "https://ollama.com/"},
};

}  // namespace

// Matches the key exactly, including case: "OpenAI" finds its row, "openai" gives nullopt. A key
// can thus only choose an address from the table, never supply one.
std::optional<std::string_view> provider_page_address(std::string_view page_key) {
  for (const auto& row : kProviderPages) {
    if (row.key == page_key) return row.address;
  }
  return std::nullopt;
}

// Fills the form with the chosen provider's stored model and its endpoint. Everything is read
// before the page is touched, so an unknown provider, a store that cannot be locked or settings
// that fail validation leave the form as it was.
void ai_provider_changed(AiSettingsPage page, const AiSettingsParts& parts, std::string_view provider,
                         const std::function<void()>& note_ai_change) {
  if (!on_ui_thread(parts) || !page.alive() || !parts.settings) return;
  const auto kind = ai_provider_from_name(provider);
  if (!kind) return;
  std::string model_id;
  std::string endpoint;
  {
    // The enclosing scope gives the store back before the page setters and the change note run, so
    // neither is called while it is held.
    auto store = parts.settings->try_lock_tolerant();
    if (!store) return;
    const auto settings = parse_and_validate_settings((*store)->document);
    if (!settings) return;
    switch (*kind) {
      case AiProviderKind::Gemini: model_id = settings->gemini_model_id; break;
      case AiProviderKind::OpenAI: model_id = settings->open_ai_model_id; break;
      case AiProviderKind::Anthropic: model_id = settings->anthropic_model_id; break;
      case AiProviderKind::Ollama: model_id = settings->ollama_model_id; break;
    }
    // Ollama's endpoint is the stored base URL. For the other providers it is worked out from the
    // provider kind, with the Gemini backend setting handed along.
    endpoint = *kind == AiProviderKind::Ollama ? settings->ollama_base_url
                                               : canonical_ai_endpoint(*kind, settings->gemini_api_backend);
  }
  page.set_ai_text_provider_name(std::string(provider));
  page.set_ai_model_id(model_id);
  page.set_ai_endpoint(endpoint);
  // A key typed for the previous provider must not stay in the field and be taken for the new
  // provider's.
  page.set_ai_api_key_text("");
  // Comes last, so whoever reads the form because of the note finds the model, endpoint and key
  // field already switched.
  if (note_ai_change) note_ai_change();
}

void model_selected(AiSettingsPage page, const AiSettingsParts& parts, std::string_view model_id) {
  gated(page, parts, [&] {
    page.set_ai_model_id(std::string(model_id));
    page.set_ai_catalog_state_text(std::string(kModelSelectedText));
  });
}

void open_provider_page_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts,
                                  std::string_view page_key) {
  const auto address = provider_page_address(page_key);
  // An unknown key or a missing opener ends the request without a message.
  if (!address || !parts.ai || !parts.ai->opener) return;
  // The worker gets its own copy of the address. The callback holds only the status function and
  // the UI thread's id, and passes the message on by a post because it may not be called on the UI
  // thread itself.
  start_provider_page_worker(std::string(*address), parts.ai->opener,
                             [show = window.show_settings_status, ui_thread = parts.ui_thread] {
                               // The status line is the window's: a window gone by now takes nothing.
                               return post_to_ui_thread([show, ui_thread] {
                                 // Checked when the posted closure runs, so one that is run on
                                 // another thread writes nothing.
                                 if (std::this_thread::get_id() != ui_thread || !show) return;
                                 show(kHelpPageFailed);
                               });
                             });
}

void cancel_ai_transformation_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts) {
  gated(parts, [&] {
    const auto& ai = parts.ai;
    // No AI, no service and a `cancel_request` that returns false all lead to the same no-request
    // text.
    const bool cancelled = ai && ai->service && ai->service->cancel_request();
    show(window.show_ai_status, cancelled ? kAiCancelRequestedText : kNoAiRequestText);
  });
}

void cancel_smart_actions_requested(const AiSettingsWindowServices& window, const AiSettingsParts& parts) {
  gated(parts, [&] {
    if (parts.ai) parts.ai->recommendation->cancel_marking_cancelled();
    // Shown even when there are no AI parts, so the window's run ends on a cancel in that case
    // too.
    show(window.end_smart_actions_run, kRecommendationCancelledText);
  });
}

void cancel_smart_snippet_preview_requested(SnippetsPage page, const AiSettingsWindowServices& window,
                                            const AiSettingsParts& parts) {
  gated(page, parts, [&] {
    // Resets only what the page shows of the preview; nothing in `parts.ai` is touched.
    page.set_smart_snippet_preview_text("");
    page.set_smart_snippet_preview_cursor(-1);
    show(window.show_status, kSmartSnippetPreviewCancelledText);
  });
}

void install_ai_provider_changed_handler(MainWindow& window, const AiSettingsParts& parts,
                                         SettingsChangeNote note_change) {
  // The autosave's note is the window's: every settings road shares its pending changes.
  std::function<void()> note_ai_change = [window, note_change = std::move(note_change)]() mutable {
    if (note_change) note_change(window, "ai");
  };
  // The page handle and the parts are captured by value, because the callback runs long after this
  // function has returned and its references are gone.
  window.ai_settings_page().on_ai_provider_changed(
      [page = window.ai_settings_page(), parts,
       note_ai_change = std::move(note_ai_change)](const std::string& provider) {
        ai_provider_changed(page, parts, provider, note_ai_change);
      });
}

void install_model_selected_handler(MainWindow& window, const AiSettingsParts& parts) {
  window.ai_settings_page().on_model_selected([page = window.ai_settings_page(), parts](
                                                  const std::string& id) { model_selected(page, parts, id); });
}

void install_open_provider_page_handler(MainWindow& window, const AiSettingsParts& parts) {
  // The window services are built once, at installation, and kept by the callback for all its
  // later calls.
  window.ai_settings_page().on_open_provider_page_requested(
      [services = ai_settings_window_services(window), parts](const std::string& key) {
        open_provider_page_requested(services, parts, key);
      });
}

void install_cancel_ai_transformation_handler(MainWindow& window, const AiSettingsParts& parts) {
  window.on_cancel_ai_transformation_requested(
      [services = ai_settings_window_services(window), parts] {
        cancel_ai_transformation_requested(services, parts);
      });
}

void install_cancel_smart_actions_handler(MainWindow& window, const AiSettingsParts& parts) {
  window.on_cancel_smart_actions_requested(
      [services = ai_settings_window_services(window), parts] {
        cancel_smart_actions_requested(services, parts);
      });
}

void install_cancel_smart_snippet_preview_handler(MainWindow& window, const AiSettingsParts& parts) {
  // Takes the page as well as the services: the preview fields are the page's, while the status
  // line is reached through the window.
  window.snippets_page().on_cancel_smart_snippet_preview_requested(
      [page = window.snippets_page(), services = ai_settings_window_services(window),
       parts] { cancel_smart_snippet_preview_requested(page, services, parts); });
}

}  // namespace rararodar
