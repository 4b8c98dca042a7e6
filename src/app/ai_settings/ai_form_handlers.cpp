#include "app/ai_settings/ai_form_handlers.h"

#include "ai/ai_background_workers.h"
#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_settings_context.h"
#include "runtime/ui_thread_dispatch.h"
#include "settings/settings_reader.h"

namespace rararodar {

namespace {

bool on_ui_thread(const HandlerContext& context) { return std::this_thread::get_id() == context.ui_thread; }

// The frame of the gated handlers: a token, the UI thread, a live window.
template <typename Work>
void gated(MainWindow& window, const HandlerContext& context, Work&& work) {
  auto token = lifecycle_gate_enter(context.gate);
  if (!token || !on_ui_thread(context) || !window.alive()) return;
  work();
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

std::optional<std::string_view> provider_page_address(std::string_view page_key) {
  for (const auto& row : kProviderPages) {
    if (row.key == page_key) return row.address;
  }
  return std::nullopt;
}

void ai_provider_changed(MainWindow& window, const HandlerContext& context, std::string_view provider,
                         const SettingsChangeNote& note_change) {
  if (!on_ui_thread(context) || !window.alive() || !context.settings) return;
  const auto kind = ai_provider_from_name(provider);
  if (!kind) return;
  std::string model_id;
  std::string endpoint;
  {
    auto store = context.settings->try_lock_tolerant();
    if (!store) return;
    const auto settings = parse_and_validate_settings((*store)->document);
    if (!settings) return;
    switch (*kind) {
      case AiProviderKind::Gemini: model_id = settings->gemini_model_id; break;
      case AiProviderKind::OpenAI: model_id = settings->open_ai_model_id; break;
      case AiProviderKind::Anthropic: model_id = settings->anthropic_model_id; break;
      case AiProviderKind::Ollama: model_id = settings->ollama_model_id; break;
    }
    endpoint = *kind == AiProviderKind::Ollama ? settings->ollama_base_url
                                               : canonical_ai_endpoint(*kind, settings->gemini_api_backend);
  }
  window.set_ai_text_provider_name(std::string(provider));
  window.set_ai_model_id(model_id);
  window.set_ai_endpoint(endpoint);
  window.set_ai_api_key_text("");
  note_change(window, "ai");
}

void model_selected(MainWindow& window, const HandlerContext& context, std::string_view model_id) {
  gated(window, context, [&] {
    window.set_ai_model_id(std::string(model_id));
    window.set_ai_catalog_state_text(std::string(kModelSelectedText));
  });
}

void open_provider_page_requested(MainWindow& window, const HandlerContext& context, std::string_view page_key) {
  const auto address = provider_page_address(page_key);
  if (!address || !context.ai_settings || !context.ai_settings->opener) return;
  start_provider_page_worker(std::string(*address), context.ai_settings->opener,
                             [window, ui_thread = context.ui_thread]() mutable {
                               return post_to_ui_thread([window, ui_thread]() mutable {
                                 if (std::this_thread::get_id() != ui_thread || !window.alive()) return;
                                 window.set_settings_status_text(std::string(kHelpPageFailed));
                               });
                             });
}

void cancel_ai_transformation_requested(MainWindow& window, const HandlerContext& context) {
  gated(window, context, [&] {
    const auto& ai = context.ai_settings;
    const bool cancelled = ai && ai->service && ai->service->cancel_request();
    window.set_ai_status_text(std::string(cancelled ? kAiCancelRequestedText : kNoAiRequestText));
  });
}

void cancel_smart_actions_requested(MainWindow& window, const HandlerContext& context) {
  gated(window, context, [&] {
    if (context.ai_settings) context.ai_settings->recommendation->cancel_marking_cancelled();
    window.set_smart_actions_running(false);
    window.set_smart_actions_status_text(std::string(kRecommendationCancelledText));
  });
}

void cancel_smart_snippet_preview_requested(MainWindow& window, const HandlerContext& context) {
  gated(window, context, [&] {
    SnippetsPage page = window.snippets_page();
    page.set_smart_snippet_preview_text("");
    page.set_smart_snippet_preview_cursor(-1);
    window.set_status_text(std::string(kSmartSnippetPreviewCancelledText));
  });
}

void install_ai_provider_changed_handler(MainWindow& window, const HandlerContext& context,
                                         SettingsChangeNote note_change) {
  window.on_ai_provider_changed([window, context, note_change = std::move(note_change)](const std::string& provider) mutable {
    ai_provider_changed(window, context, provider, note_change);
  });
}

void install_model_selected_handler(MainWindow& window, const HandlerContext& context) {
  window.on_model_selected([window, context](const std::string& id) mutable { model_selected(window, context, id); });
}

void install_open_provider_page_handler(MainWindow& window, const HandlerContext& context) {
  window.on_open_provider_page_requested(
      [window, context](const std::string& key) mutable { open_provider_page_requested(window, context, key); });
}

void install_cancel_ai_transformation_handler(MainWindow& window, const HandlerContext& context) {
  window.on_cancel_ai_transformation_requested(
      [window, context]() mutable { cancel_ai_transformation_requested(window, context); });
}

void install_cancel_smart_actions_handler(MainWindow& window, const HandlerContext& context) {
  window.on_cancel_smart_actions_requested(
      [window, context]() mutable { cancel_smart_actions_requested(window, context); });
}

void install_cancel_smart_snippet_preview_handler(MainWindow& window, const HandlerContext& context) {
  window.snippets_page().on_cancel_smart_snippet_preview_requested(
      [window, context]() mutable { cancel_smart_snippet_preview_requested(window, context); });
}

}  // namespace rararodar
