/*
 * Runs one setup wizard at a time over the main window and turns its answers into an ordinary AI
 * settings apply. The open request loads the window, connects its handlers, shows it and only then
 * disables the main window. The shared wizard state holds the open record, and finish, cancel and
 * program exit all go through the same close function, which empties it. The local server check
 * posts its result back to the UI thread, where a serial number decides whether it still counts.
 */
#include "app/ai_settings/ai_setup_wizard_handlers.h"

#include <QQuickItem>
#include <QTimer>

#include <system_error>

#include "ai/ai_background_workers.h"
#include "app/ai_settings/ai_form_handlers.h"
#include "app/ai_settings/ai_settings_apply.h"
#include "app/ai_settings/ai_settings_context.h"
#include "net/name_resolver.h"
#include "runtime/ui_thread_dispatch.h"

namespace rararodar {

namespace {

bool on_ui_thread(const AiSettingsParts& parts) { return std::this_thread::get_id() == parts.ui_thread; }

// Only the content item is switched, so the window itself stays enabled; with no window or no
// content item nothing happens.
void set_main_enabled(QQuickWindow* main_window, bool enabled) {
  if (main_window && main_window->contentItem()) main_window->contentItem()->setEnabled(enabled);
}

// The model ids stored for the cloud providers when the wizard opened: the wizard never changes them.
struct CloudModels {
  std::string gemini, openai, anthropic;
};

// The answers in the form the apply takes them; once saved, the same values are copied into the
// page's fields.
struct WizardChoice {
  std::string provider, model_id, endpoint;
};

// Builds one choice from the current step, hands it to the settings apply and reads the outcome
// from the page's saved flag, since the apply's result is not returned here. Step 1 is the local
// server; any other step is treated as the cloud form.
void finish_ai_setup_wizard(AiSettingsPage& page, const AiSettingsWindowServices& window, AiSetupWizard& wizard,
                            const AiSettingsParts& parts, const std::weak_ptr<AiSetupWizardState>& weak_state,
                            const CloudModels& models) {
  if (!on_ui_thread(parts) || !wizard.alive() || !page.alive()) return;
  const int step = wizard.step();
  const int backend_index = wizard.gemini_backend_index();
  const std::string backend = backend_index == 0 ? "DeveloperApi" : "VertexAi";
  WizardChoice choice;
  std::string key;
  if (step == 1) {
    // Starting a check empties the model and a failed one leaves it empty, so finish does nothing
    // until a check has found a model.
    if (wizard.checking_ollama() || wizard.ollama_model().empty()) return;
    // A key typed on the cloud step earlier is not the local server's: it is dropped, not sent.
    choice = {"Ollama", wizard.ollama_model(), wizard.ollama_endpoint()};
  } else {
    key = wizard.api_key();
    if (key.empty()) return;
    const int provider = wizard.cloud_provider_index();
    const GeminiApiBackend gemini_backend =
        backend_index == 0 ? GeminiApiBackend::DeveloperApi : GeminiApiBackend::VertexAi;
    // Index 0 is Gemini, 1 is OpenAI, and any other value falls through to Anthropic.
    if (provider == 0) {
      choice = {"Gemini", models.gemini, canonical_ai_endpoint(AiProviderKind::Gemini, gemini_backend)};
    } else if (provider == 1) {
      choice = {"OpenAI", models.openai, canonical_ai_endpoint(AiProviderKind::OpenAI, gemini_backend)};
    } else {
      choice = {"Anthropic", models.anthropic, canonical_ai_endpoint(AiProviderKind::Anthropic, gemini_backend)};
    }
  }
  // The key leaves the window at once; what remains of it here is wiped after the apply.
  wizard.set_api_key("");
  // Choosing OpenAI for text also chooses it for images; the other three providers set the image
  // provider to "None".
  const std::string image_provider = choice.provider == "OpenAI" ? "OpenAI" : "None";
  AiSettingsApplyRequest request{choice.provider, backend, image_provider, choice.model_id, choice.endpoint,
                                 std::move(key), ""};
  // A moved-from string has unspecified contents, so the local variable is wiped as well as the
  // request's copy.
  wipe_key_text(key);
  handle_apply_ai_settings_requested(page, window, request, parts);
  wipe_key_text(request.api_key);
  // The apply runs other code in between, so the wizard is checked again before it is touched.
  if (!wizard.alive()) return;
  // The wizard stays open after a failed save, but its key field is already empty: a cloud retry
  // needs the key typed again.
  if (!page.get_ai_settings_saved()) {
    wizard.set_state_text(std::string(kWizardNotSavedText));
    return;
  }
  page.set_ai_text_provider_name(choice.provider);
  page.set_ai_image_provider_name(image_provider);
  const auto kind = ai_provider_from_name(choice.provider).value_or(AiProviderKind::Ollama);
  // The page's index is the enum's numeric value, so reordering AiProviderKind changes which
  // provider this selects.
  page.set_ai_text_provider_index(static_cast<int32_t>(kind));
  switch (kind) {
    case AiProviderKind::Gemini: page.set_gemini_model_id(choice.model_id); break;
    case AiProviderKind::OpenAI: page.set_openai_model_id(choice.model_id); break;
    case AiProviderKind::Anthropic: page.set_anthropic_model_id(choice.model_id); break;
    case AiProviderKind::Ollama:
      page.set_ollama_model_id(choice.model_id);
      page.set_ollama_endpoint(choice.endpoint);
      break;
  }
  page.set_ai_model_id(choice.model_id);
  page.set_ai_endpoint(choice.endpoint);
  page.set_gemini_backend(backend);
  page.set_gemini_backend_index(backend_index);
  // Closing comes last because it gives up the window; if the state is already gone there is
  // nothing left to close.
  if (auto state = weak_state.lock()) close_open_ai_setup_wizard(*state, parts.main_window, true);
}

void start_ollama_check(AiSetupWizard& wizard, const AiSettingsParts& parts, AiSetupWizardState& state) {
  if (!on_ui_thread(parts) || !wizard.alive()) return;
  wizard.set_checking_ollama(true);
  wizard.set_state_text(std::string(kOllamaCheckingText));
  wizard.set_ollama_model_labels({});
  wizard.set_ollama_model("");
  // Each check gets the next number: if the wizard stands at 3, this one is 4, and a late answer
  // numbered 3 is dropped by apply_ollama_check_result.
  const int serial = wizard.check_serial() + 1;
  wizard.set_check_serial(serial);
  // May be called off the UI thread, so it touches nothing itself: it moves the result into a
  // posted task, which checks the thread before applying it.
  auto post = [wizard, ui_thread = parts.ui_thread](OllamaCheckResult result) mutable {
    return post_to_ui_thread([wizard, ui_thread, result = std::move(result)]() mutable {
      if (std::this_thread::get_id() != ui_thread) return;
      apply_ollama_check_result(wizard, result);
    });
  };
  try {
    state.start_check(wizard.ollama_endpoint(), static_cast<uint64_t>(serial), std::move(post));
  } catch (const std::system_error&) {
    // No thread, no check: the button comes back and the line says the server was not reached.
    wizard.set_checking_ollama(false);
    wizard.set_state_text(std::string(kOllamaUnreachable));
  }
}

// Gives the shown wizard its owner and the focus once it has a native window; a wizard that never gets
// one is cancelled, so the main window is not left disabled.
void attach_wizard_to_owner(AiSetupWizard wizard, QPointer<QQuickWindow> owner, int attempts_left,
                            std::function<void()> cancel) {
  // Starting with 25 attempts left, the timer can fire 26 times (25 down to 0), so a wizard
  // without a native window is cancelled after roughly half a second.
  QTimer::singleShot(20, [wizard, owner, attempts_left, cancel = std::move(cancel)]() mutable {
    if (!wizard.alive()) return;
    QQuickWindow* window = wizard.window();
    if (window->handle() == nullptr) {
      // Each retry is a fresh single-shot timer, so the event loop keeps running in between and
      // the cancel callback moves along.
      if (attempts_left > 0) return attach_wizard_to_owner(wizard, owner, attempts_left - 1, std::move(cancel));
      cancel();
      return;
    }
    // The QPointer turns null if the main window is destroyed while the timer waits.
    if (owner) window->setTransientParent(owner);
    window->raise();
    window->requestActivate();
    window->update();
    wizard.focus_cancel();
  });
}

}  // namespace

void apply_ollama_check_result(AiSetupWizard& wizard, const OllamaCheckResult& result) {
  if (!wizard.alive() || wizard.step() != 1) return;
  if (result.check_number != static_cast<uint64_t>(wizard.check_serial())) return;
  wizard.set_checking_ollama(false);
  // With no answer or an empty list the model stays blank, as start_ollama_check left it, and only
  // the status line changes.
  if (result.models && !result.models->ids.empty()) {
    wizard.set_ollama_model(result.models->ids.front());
    wizard.set_ollama_model_ids(result.models->ids);
    wizard.set_ollama_model_labels(result.models->labels);
  }
  wizard.set_state_text(std::string(ollama_check_status_text(result.models)));
}

void close_open_ai_setup_wizard(AiSetupWizardState& state, QQuickWindow* main_window, bool restore_main) {
  if (!state.open) return;
  // The record is taken out and the slot emptied first, so a close triggered by hiding the window
  // finds nothing to do instead of closing twice.
  OpenWizardRecord record = std::move(*state.open);
  state.open.reset();
  record.facade.set_api_key("");
  if (restore_main) set_main_enabled(main_window, true);
  if (record.window) {
    record.window->hide();
    // The close may come from inside one of the window's own handlers: it goes once they have returned.
    record.window.release()->deleteLater();
  }
  if (restore_main && main_window) {
    main_window->raise();
    main_window->requestActivate();
  }
}

void open_ai_setup_wizard(AiSettingsPage page, const AiSettingsWindowServices& services, const AiSettingsParts& parts) {
  if (!parts.ai || !parts.ai->wizard) return;
  const std::shared_ptr<AiSetupWizardState> state = parts.ai->wizard;
  // A second request while a wizard is open is ignored, not queued.
  if (state->closing || state->open) return;
  if (!on_ui_thread(parts) || !page.alive() || !parts.main_window) return;
  if (parts.main_window->handle() == nullptr || !state->new_wizard) return;
  auto loaded = state->new_wizard();
  if (!loaded) return;
  AiSetupWizard wizard = loaded->facade;

  // Unreadable settings do not stop the wizard: it opens with the defaults of AppSettings.
  const AppSettings snapshot = read_settings_snapshot(parts.settings.get()).value_or(AppSettings{});
  if (services.content_font_family) wizard.set_content_font_family(services.content_font_family());
  wizard.set_ollama_endpoint(snapshot.ollama_base_url);
  wizard.set_gemini_backend_index(snapshot.gemini_api_backend == GeminiApiBackend::VertexAi ? 1 : 0);

  const std::weak_ptr<AiSetupWizardState> weak_state = state;
  const auto cancel = [weak_state, parts] {
    if (!on_ui_thread(parts)) return;
    if (auto held = weak_state.lock()) close_open_ai_setup_wizard(*held, parts.main_window, true);
  };
  // All handlers are connected before the window is shown, so no early click is lost.
  wizard.on_cancel_requested(cancel);
  wizard.on_key_help_requested([page, services, parts](const std::string& page_key) {
    if (on_ui_thread(parts) && page.alive()) open_provider_page_requested(services, parts, page_key);
  });
  wizard.on_check_ollama_requested([wizard, weak_state, parts]() mutable {
    if (auto held = weak_state.lock()) start_ollama_check(wizard, parts, *held);
  });
  const CloudModels models{snapshot.gemini_model_id, snapshot.open_ai_model_id, snapshot.anthropic_model_id};
  wizard.on_finish_requested([page, services, wizard, weak_state, parts, models]() mutable {
    finish_ai_setup_wizard(page, services, wizard, parts, weak_state, models);
  });

  QQuickWindow* window = loaded->window.get();
  window->setTransientParent(parts.main_window);
  window->show();
  // If the window did not appear, returning destroys it through its unique_ptr; the main window
  // has not been disabled yet, so nothing needs undoing.
  if (!window->isVisible()) return;
  set_main_enabled(parts.main_window, false);
  // From here the state owns the window, and only close_open_ai_setup_wizard gives it up.
  state->open = OpenWizardRecord{std::move(loaded->window), wizard};
  attach_wizard_to_owner(wizard, parts.main_window, kWizardAttachAttempts, cancel);
}

void install_open_ai_setup_wizard_handler(MainWindow& window, const AiSettingsParts& parts) {
  if (!parts.ai || !parts.ai->wizard) return;
  const auto state = parts.ai->wizard;
  // A start function that is already set is kept, which lets a replacement survive the
  // installation.
  if (!state->start_check) {
    NameResolver* resolver = parts.ai->resolver;
    state->start_check = [resolver](std::string base_url, uint64_t serial,
                                    std::function<bool(OllamaCheckResult)> post) {
      start_ollama_check_worker(std::move(base_url), serial, resolver ? *resolver : system_name_resolver(),
                                std::move(post));
    };
  }
  register_deferred_hook([weak_state = std::weak_ptr(state), main_window = parts.main_window] {
    auto held = weak_state.lock();
    if (!held) return;
    // Set before the close, so that no open request handled during shutdown can bring up another
    // wizard.
    held->closing = true;
    close_open_ai_setup_wizard(*held, main_window, false);
  });
  window.ai_settings_page().on_open_ai_setup_wizard_requested(
      [page = window.ai_settings_page(), services = ai_settings_window_services(window),
       parts] { open_ai_setup_wizard(page, services, parts); });
}

}  // namespace rararodar
