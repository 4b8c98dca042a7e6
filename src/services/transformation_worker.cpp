#include "services/transformation_worker.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "clipboard/clipboard_text_access.h"
#include "clipboard/item_identity.h"
#include "common/atomic_file.h"
#include "common/clock.h"
#include "common/thread_name.h"
#include "common/try.h"
#include "formats/cf_html.h"
#include "store/history_store.h"
#include "transform/image_text_recognition.h"
#include "transform/png_codec.h"
#include "transform/shell_launches.h"

namespace rararodar {
namespace {

constexpr uint64_t kOpenUrlDeadlineMs = 30'000;
constexpr uint64_t kSaveDialogDeadlineMs = 120'000;
constexpr uint64_t kHtmlDocumentLimit = 8'388'608;

std::unexpected<std::string> fail(std::string_view code) { return std::unexpected(std::string(code)); }

[[nodiscard]] TransformationOutcome text_to_clipboard_data(std::string text) {
  auto data = assemble_clipboard_data(std::move(text), {}, {}, {}, {});
  if (!data) return fail(TRANSFORM_REJECTED);
  return std::move(*data);
}

[[nodiscard]] TransformationOutcome image_to_clipboard_data(Bgra8Image image) {
  auto data = assemble_clipboard_data(std::nullopt, {}, std::move(image), {}, {});
  if (!data) return fail(TRANSFORM_REJECTED);
  return std::move(*data);
}

std::string_view ai_failure_code(NetworkErrorKind kind) {
  switch (kind) {
    case NetworkErrorKind::ConsentNotGranted: return AI_CONSENT_REQUIRED;
    default: return AI_REQUEST_FAILED;
  }
}

std::optional<std::string> text_of(const ClipboardData& data) { return data.text(); }

struct PlanRunner {
  TransformationRequest& request;
  const ClipboardData& input;
  TransformationCompletion& completion;

  [[nodiscard]] TransformationOutcome operator()(FinishedText& plan) { return text_to_clipboard_data(std::move(plan.text)); }

  [[nodiscard]] TransformationOutcome operator()(FinishedHtml& plan) {
    auto document = build_cf_html_document(plan.html, kHtmlDocumentLimit);
    if (!document) return fail(TRANSFORM_REJECTED);
    auto data = assemble_clipboard_data(std::move(plan.plain_text), std::move(*document), {}, {}, {});
    if (!data) return fail(TRANSFORM_REJECTED);
    return std::move(*data);
  }

  [[nodiscard]] TransformationOutcome operator()(FinishedImage& plan) { return image_to_clipboard_data(std::move(plan.image)); }

  [[nodiscard]] TransformationOutcome operator()(PendingOpenUrl& plan) {
    if (!request.shell) return fail(TRANSFORM_REJECTED);
    std::atomic<uint8_t> never_cancelled{0};
    if (request.shell->open_url_checked(plan.url, never_cancelled) != ShellLaunchResult::Opened) {
      return fail(TRANSFORM_REJECTED);
    }
    return input;
  }

  [[nodiscard]] TransformationOutcome operator()(PendingHtmlPreview& plan) {
    if (!request.html_preview || !request.opener) return fail(TRANSFORM_REJECTED);
    RARARODAR_TRY(open_html_preview(*request.html_preview, plan.document, *request.opener));
    return input;
  }

  [[nodiscard]] TransformationOutcome operator()(PendingAiPrompt& plan) {
    if (!request.ai_service) return fail(TRANSFORM_REJECTED);
    auto answer = request.ai_service->generate_text(plan.purpose, plan.prompt);
    if (!answer) return fail(ai_failure_code(answer.error()));
    completion.answer_cut = answer->cut;
    return text_to_clipboard_data(std::move(answer->text));
  }

  [[nodiscard]] TransformationOutcome operator()(PendingAiImage& plan) {
    if (!request.ai_service) return fail(TRANSFORM_REJECTED);
    auto png = request.ai_service->generate_image(plan.purpose, plan.prompt);
    if (!png) return fail(ai_failure_code(png.error()));
    auto image = validate_generated_png(*png);
    if (!image) return fail(TRANSFORM_REJECTED);
    return image_to_clipboard_data(std::move(*image));
  }

  [[nodiscard]] TransformationOutcome operator()(PendingCustomAi& plan) {
    if (!request.runtime_definitions) return fail(TRANSFORM_REJECTED);
    // Held for the whole run: the definitions cannot be replaced while a request is in flight.
    std::shared_lock lock(request.runtime_definitions->lock);
    auto definition = find_enabled_custom_ai_run(*request.runtime_definitions, plan.definition_id);
    if (!definition || !request.ai_service) return fail(TRANSFORM_REJECTED);
    auto output = run_custom_ai_definition(*definition, *request.ai_service, plan.input, text_of(input), {});
    // Missing consent stops the run for the consent question, as for the built-in AI transformations.
    if (!output && output.error() == NetworkErrorKind::ConsentNotGranted) return fail(AI_CONSENT_REQUIRED);
    if (!output) return fail(TRANSFORM_REJECTED);
    completion.answer_cut = output->answer_cut;
    return std::move(output->data);
  }

  [[nodiscard]] TransformationOutcome operator()(PendingMacro& plan) {
    if (!request.macro_runtime) return fail(TRANSFORM_REJECTED);
    auto runnable = request.macro_runtime->check_macro_runnable(plan.macro_definition_id);
    if (!runnable.allowed) {
      return fail(runnable.refusal_reason == MacroRefusal::AdvancedModeOff ? MACRO_ADVANCED_DISABLED : TRANSFORM_REJECTED);
    }
    if (runnable.awaiting_approval) return fail(MACRO_APPROVAL_REQUIRED);
    auto result = request.macro_runtime->run_macro_definition(plan.macro_definition_id, input, false);
    if (auto* error = std::get_if<MacroRuntime::ErrorCode>(&result)) {
      completion.failure_subject = error->subject;
      if (error->consent_purpose) {
        completion.purpose = *error->consent_purpose;
        completion.consent_payload = ConsentPayload{false, error->consent_bytes};
      }
      return std::unexpected(error->code);
    }
    if (auto* text = std::get_if<MacroRuntime::OutputText>(&result))
      return text_to_clipboard_data(std::move(text->text));
    return fail(TRANSFORM_REJECTED);
  }

  [[nodiscard]] TransformationOutcome operator()(PendingSaveImage& plan) {
    if (!request.shell) return fail(TRANSFORM_REJECTED);
    auto path = RARARODAR_TRY(save_image_with_dialog(*request.shell, plan.png, plan.file_name));
    auto data = assemble_clipboard_data(path, {}, {}, std::vector<std::string>{path}, {});
    if (!data) return fail(TRANSFORM_REJECTED);
    return std::move(*data);
  }

  [[nodiscard]] TransformationOutcome operator()(PendingImageText& plan) {
    auto text = recognize_image_text(plan.image);
    if (!text) return fail(TRANSFORM_REJECTED);
    return text_to_clipboard_data(std::move(*text));
  }

  [[nodiscard]] TransformationOutcome operator()(FailedPlan&) { return fail(TRANSFORM_REJECTED); }
};

std::optional<std::string_view> publish_error_code(PublishAndAppendError error) {
  switch (error) {
    case PublishAndAppendError::NotReady: return HISTORY_NOT_READY;
    case PublishAndAppendError::PublishFailed: return CLIPBOARD_UNAVAILABLE;
    case PublishAndAppendError::IdentityUnavailable: return CLIPBOARD_UNAVAILABLE;
    case PublishAndAppendError::HistoryAppendFailed: return HISTORY_AFTER_CLIPBOARD_COMMIT;
  }
  return CLIPBOARD_UNAVAILABLE;
}

// Without a history service only text is published, through the legacy state.
[[nodiscard]] std::expected<void, std::string> publish_on_fallback_road(TransformationRequest& request, const ClipboardData& output) {
  if (!request.legacy_workflow || !request.clipboard_system) return fail(CLIPBOARD_UNAVAILABLE);
  auto state = request.legacy_workflow->lock();
  if (!state->legacy_history) return fail(CLIPBOARD_UNAVAILABLE);
  if (!output.text()) return fail(TRANSFORM_REJECTED);
  auto identity = new_item_identity();
  if (output.text()->empty()) return fail(CLIPBOARD_UNAVAILABLE);
  auto sequence = write_clipboard_text(*request.clipboard_system, *output.text());
  if (!sequence) return fail(CLIPBOARD_UNAVAILABLE);
  state->own_write_pending = true;
  state->own_write_sequence = *sequence;
  if (!identity) return fail(CLIPBOARD_UNAVAILABLE);
  if (!append_history_item(*state->legacy_history, *output.text(), identity->id, identity->timestamp,
                           state->max_items)) {
    return fail(CLIPBOARD_UNAVAILABLE);
  }
  return {};
}

[[nodiscard]] std::expected<void, std::string> auto_paste(TransformationRequest& request, uint32_t sequence,
                                            const ClipboardData& output) {
  if (!request.auto_paste_enabled || !request.auto_paste_enabled->load()) return {};
  if (!request.paste_target) return {};
  auto target = request.paste_target->try_lock_tolerant();
  if (!target) return fail(AUTO_PASTE_FAILED);
  if (!**target) return {};  // nothing remembered: nothing pasted
  if (!request.paste_executor || !request.paste_executor->paste(***target, sequence, clipboard_data_kinds(output))) {
    return fail(AUTO_PASTE_FAILED);
  }
  return {};
}

// A custom AI command sends its input as it is: an image input is an image, every other input text.
std::optional<ConsentPayload> consent_payload_of(const TransformationPlan& plan) {
  if (const auto* ai = std::get_if<PendingAiPrompt>(&plan)) return ConsentPayload{false, ai->prompt.size()};
  if (const auto* ai = std::get_if<PendingAiImage>(&plan)) return ConsentPayload{false, ai->prompt.size()};
  const auto* custom = std::get_if<PendingCustomAi>(&plan);
  if (custom == nullptr) return std::nullopt;
  return std::visit(
      [](const auto& input) -> ConsentPayload {
        using Input = std::decay_t<decltype(input)>;
        if constexpr (std::is_same_v<Input, ImageInput>) return {true, input.image.pixels().size()};
        if constexpr (std::is_same_v<Input, TextInput>) return {false, input.text.size()};
        if constexpr (std::is_same_v<Input, HtmlInput>) return {false, input.html.size()};
        if constexpr (std::is_same_v<Input, FilePathsInput>) {
          uint64_t bytes = 0;
          for (const std::string& path : input.paths) bytes += path.size();
          return {false, bytes};
        }
      },
      custom->input);
}

[[nodiscard]] TransformationOutcome run_request(TransformationRequest& request, TransformationCompletion& completion) {
  if (!request.input || !request.registry) return fail(TRANSFORM_REJECTED);
  TransformationPlan plan =
      request.registry->run_transformation_for_clipboard(request.transformation_id, *request.input);
  if (is_failed_plan(plan)) return fail(TRANSFORM_REJECTED);
  if (auto* ai = std::get_if<PendingAiPrompt>(&plan)) completion.prompt = ai->prompt, completion.purpose = ai->purpose;
  if (auto* ai = std::get_if<PendingAiImage>(&plan)) completion.prompt = ai->prompt, completion.purpose = ai->purpose;
  if (auto* custom = std::get_if<PendingCustomAi>(&plan)) completion.purpose = custom->purpose;
  completion.consent_payload = consent_payload_of(plan);
  if (auto* macro = std::get_if<PendingMacro>(&plan)) completion.macro_definition_id = macro->macro_definition_id;

  TransformationOutcome output = std::visit(PlanRunner{request, *request.input, completion}, plan);
  if (!output) return output;

  if (!request.history_service) {
    RARARODAR_TRY(publish_on_fallback_road(request, *output));
    return output;
  }
  auto published = publish_transformation_result(*request.history_service, *output, new_item_identity());
  if (!published) return fail(*publish_error_code(published.error()));
  completion.recorded_in_history = published->recorded;
  RARARODAR_TRY(auto_paste(request, published->sequence, *output));
  return output;
}

}  // namespace

std::optional<CustomAiRunDefinition> find_enabled_custom_ai_run(const CustomAiRunDefinitions& definitions, std::string_view id) {
  for (const auto& definition : definitions.custom_ai) {
    if (definition.id == id && definition.enabled) return definition;
  }
  return std::nullopt;
}

std::expected<std::string, std::string> save_image_with_dialog(ShellDialogPort& shell, std::span<const std::byte> png,
                                                               std::string_view suggested_name) {
  std::atomic<uint8_t> never_cancelled{0};
  auto path =
      shell.ask_save_file({std::string(suggested_name)}, tick_count_now_ms() + kSaveDialogDeadlineMs, never_cancelled);
  if (!path) return fail(TRANSFORM_REJECTED);
  std::filesystem::path chosen(*path);
  std::string extension = chosen.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".png") return fail(TRANSFORM_REJECTED);
  std::string_view bytes(reinterpret_cast<const char*>(png.data()), png.size());
  if (!write_file_atomically(chosen, bytes, chosen.parent_path())) return fail(TRANSFORM_REJECTED);
  return *path;
}

void run_transformation_worker(TransformationRequest request) {
  set_current_thread_name(TRANSFORMATION_THREAD_NAME);
  TransformationCompletion completion;
  completion.transformation_id = request.transformation_id;
  completion.companion_text = request.companion_text;
  completion.use_loaded_content = request.use_loaded_content;
  completion.outcome = run_request(request, completion);
  if (request.post_completion) request.post_completion(std::move(completion));
  // Last: a new request cannot start before the UI has this outcome queued.
  if (request.running) request.running->store(false);
}

void run_image_generation_worker(ImageGenerationRequest request) {
  set_current_thread_name(AI_REQUEST_THREAD_NAME);
  std::expected<AiAnswerText, NetworkErrorKind> result = std::unexpected(NetworkErrorKind::MalformedAnswer);
  if (!request.ai_service) {
    result = std::unexpected(NetworkErrorKind::ImageConfigurationMissing);
  } else if (request.purpose == IMAGE_GENERATION_PURPOSE) {
    auto png = request.ai_service->generate_image(request.purpose, request.prompt);
    if (!png) {
      result = std::unexpected(png.error());
    } else {
      auto image = validate_generated_png(*png);
      auto data = image ? image_to_clipboard_data(std::move(*image)) : fail(TRANSFORM_REJECTED);
      if (data && request.history_service && publish_clipboard_error_only(*request.history_service, *data)) {
        result = AiAnswerText{std::string(GENERATED_IMAGE_COPIED)};
      }
    }
  } else {
    result = request.ai_service->generate_text(request.purpose, request.prompt);
  }
  if (request.post_completion) request.post_completion(std::move(result));
}

}  // namespace rararodar
