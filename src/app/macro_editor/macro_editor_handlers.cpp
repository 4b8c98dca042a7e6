#include "app/macro_editor/macro_editor_handlers.h"

#include "app/macro_editor/macro_form_rules.h"
#include "common/text_trim.h"
#include "common/utf.h"

namespace rararodar {

namespace {

constexpr std::string_view kDeletedText = "マクロを削除しました。";
constexpr std::string_view kDeleteFailedText = "マクロを削除できませんでした。";
constexpr std::string_view kNoAiText = "AI接続を利用できません。";
constexpr std::string_view kNoInstructionText = "AIに作らせる指示を入力してください。";
constexpr std::string_view kConsentNeededText = "マクロ作成の送信先と指示内容を確認し、同意すると生成します。";
constexpr std::string_view kDraftingText = "AIがマクロ案を生成しています。";
constexpr std::string_view kDraftNotStartedText = "AI生成を開始できませんでした。";
constexpr std::string_view kDraftFailedText =
    "AI生成に失敗しました。macro-authoring目的の同意と応答形式を確認してください。";
constexpr std::string_view kDraftAppliedText = "AIからマクロ案を生成しました。保存前に入力チェックしてください。";
constexpr std::string_view kDraftCheckPrompt = "AI生成後の入力チェックを実行してください。";
constexpr std::string_view kConsentRequiredText = "Advanced macro consent is required.";
constexpr std::string_view kRunUnavailableText = "Macro execution is unavailable.";
constexpr std::string_view kRunningText = "Macro is running.";

std::string trimmed_id(std::string_view id) {
  return std::string(is_valid_utf8(id) ? trim_unicode_whitespace(id) : trim_ascii_whitespace(id));
}

// The store change and the runtime reload, under the store's lock; false on any failure.
template <typename Change>
bool change_store(MacroEditorContext& context, Change&& change) {
  if (!context.store) return false;
  auto guard = context.store->try_lock_tolerant();
  if (!guard || !**guard) return false;
  if (!change(***guard)) return false;
  return context.reload_runtime();
}

}  // namespace

MacroEditorServices macro_editor_services(MainWindow window, std::shared_ptr<MacroEditorContext> context,
                                          AiConsentRequest ask_consent) {
  return {.show_status =
              [window](std::string_view text) mutable {
                window.set_macro_status_text(text);
                window.set_status_text(text);
              },
          .refresh_lists = [window, context = std::move(context)] { context->refresh_lists(window.macro_page()); },
          .ask_ai_consent =
              [window, ask_consent = std::move(ask_consent)](std::string_view instruction, std::string_view purpose,
                                                             std::string_view payload) mutable {
                AiConsentDialog consent_dialog = window.ai_consent_dialog();
                consent_dialog.set_ai_consent_pending_transformation_id("");
                consent_dialog.set_ai_consent_pending_argument(instruction);
                if (ask_consent) ask_consent(window, purpose, payload);
              }};
}

std::string macro_store_unreadable_text(const std::filesystem::path& data_folder) {
  return "保存済みのマクロを読み込めませんでした。" + (data_folder / "macro-commands.json").string() +
         " か、そこから参照されるマクロ定義ファイル（同じフォルダーの native-macro-*.json）が壊れているか、"
         "リンクに置き換えられています。ファイルは変更していません。元に戻すか取り除いてからアプリを再起動してください。"
         "それまでは、保存済みのマクロを上書きしないよう、マクロを保存できません。";
}

void check_macro_input_requested(MacroEditorContext& context, MacroEditorPage editor, const std::string& definition_id,
                                 const std::string& name, const std::string& description, const std::string& script,
                                 const std::string& kinds) {
  const NativeMacroInput candidate =
      macro_candidate(check_candidate_id(definition_id), name, description, script, kinds, true);
  const auto checked = check_native_macro_input(candidate);
  editor.set_macro_review_confirmed(false);
  if (!checked) {
    context.checked_form.reset();
    editor.set_macro_input_check_status(kCheckFailedStatus);
    editor.set_macro_input_check_current(false);
    editor.set_macro_form_error(kCheckFailedError);
    return;
  }
  context.checked_form = macro_form_digest(candidate);
  editor.set_macro_input_check_detail(checked->risk_level);
  editor.set_macro_input_check_status(check_success_text(checked->risk_level, checked->capabilities));
  editor.set_macro_input_check_current(true);
  editor.set_macro_form_error("");
}

void save_macro_requested(MacroEditorContext& context, MacroEditorPage editor, const MacroEditorServices& services,
                          const std::string& definition_id, const std::string& name, const std::string& description,
                          const std::string& script, const std::string& kinds, bool enabled, bool review_confirmed) {
  const auto fail = [&editor] { editor.set_macro_form_error(kSaveFailedText); };
  NativeMacroInput candidate = macro_candidate({}, name, description, script, kinds, enabled);
  // The confirmation only counts for the exact form the last check showed.
  if (!review_confirmed || !editor.get_macro_input_check_current() || !context.checked_form ||
      *context.checked_form != macro_form_digest(candidate))
    return fail();
  std::string id = trimmed_id(definition_id);
  const bool update = !id.empty();
  if (!update) {
    auto fresh = context.new_definition_id ? context.new_definition_id() : std::nullopt;
    if (!fresh) return fail();
    id = std::move(*fresh);
  }
  candidate.id = id;
  if (!context.store_problem.empty()) return editor.set_macro_form_error(context.store_problem);
  const bool saved = change_store(context, [&](NativeMacroStore& store) {
    if (!update && store.contains(id)) return false;
    return update ? store.update(candidate).has_value() : store.add(candidate).has_value();
  });
  if (!saved) return fail();
  context.checked_form.reset();
  context.replaced_by_draft.reset();
  editor.set_macro_editor_visible(false);
  editor.set_macro_test_run_id(id);
  editor.set_macro_form_error("");
  services.show_status(kSavedText);
  services.refresh_lists();
  if (services.refresh_run_choices) services.refresh_run_choices();
}

void delete_macro_requested(MacroEditorContext& context, const MacroEditorServices& services,
                            const std::string& definition_id) {
  const bool deleted =
      change_store(context, [&](NativeMacroStore& store) { return store.remove(definition_id).has_value(); });
  if (!deleted)
    return services.show_status(context.store_problem.empty() ? kDeleteFailedText
                                                              : std::string_view(context.store_problem));
  services.show_status(kDeletedText);
  services.refresh_lists();
  if (services.refresh_run_choices) services.refresh_run_choices();
}

void generate_macro_with_ai_requested(const std::shared_ptr<MacroEditorContext>& shared, MacroEditorPage editor,
                                      const MacroEditorServices& services, const std::string& instruction) {
  MacroEditorContext& context = *shared;
  if (!context.ai || (context.ai_ready && !context.ai_ready())) return editor.set_macro_form_error(kNoAiText);
  const std::string trimmed = accepted_instruction(instruction);
  if (trimmed.empty()) return editor.set_macro_form_error(kNoInstructionText);
  if (!editor.get_macro_editor_visible()) return;
  std::string prompt = macro_authoring_prompt(trimmed);
  const auto consent = context.ai->consent_status(kMacroAuthoringPurpose);
  if (!consent || !*consent) {
    services.ask_ai_consent(trimmed, kMacroAuthoringPurpose, prompt);
    return editor.set_macro_form_error(kConsentNeededText);
  }
  const int number = editor.get_macro_authoring_generation() + 1;
  editor.set_macro_authoring_generation(number);
  editor.set_macro_form_error(kDraftingText);
  const bool started = context.start_thread && context.start_thread([ai = context.ai, post = context.post_to_ui,
                                                                     prompt = std::move(prompt), editor, number,
                                                                     shared]() mutable {
    const auto answer = ai->generate_text(kMacroAuthoringPurpose, prompt);
    std::optional<GeneratedMacro> draft;
    if (answer) {
      if (auto parsed = parse_generated_macro(answer->text)) draft = std::move(*parsed);
    }
    if (post) {
      (void)post([shared, editor, number, draft = std::move(draft)] {
        complete_macro_draft(*shared, editor, number, draft);
      });
    }
  });
  if (!started) editor.set_macro_form_error(kDraftNotStartedText);
}

void complete_macro_draft(MacroEditorContext& context, MacroEditorPage editor, int request_number,
                          const std::optional<GeneratedMacro>& draft) {
  if (!editor.alive() || !editor.get_macro_editor_visible() ||
      editor.get_macro_authoring_generation() != request_number)
    return;
  if (!draft) return editor.set_macro_form_error(kDraftFailedText);
  MacroEditorContext::ReplacedForm replaced{editor.get_macro_editor_name(), editor.get_macro_editor_description(),
                                            editor.get_macro_editor_script()};
  const bool had_text = !replaced.name.empty() || !replaced.description.empty() || !replaced.script.empty();
  context.replaced_by_draft = had_text ? std::optional(std::move(replaced)) : std::nullopt;
  editor.set_macro_editor_name(draft->name);
  editor.set_macro_editor_description(draft->description);
  editor.set_macro_editor_script(draft->script);
  editor.set_macro_review_confirmed(false);
  editor.set_macro_input_check_current(false);
  editor.set_macro_input_check_status(kDraftCheckPrompt);
  editor.set_macro_form_error(kDraftAppliedText);
  editor.set_macro_draft_undo_available(had_text);
}

void undo_macro_draft_requested(MacroEditorContext& context, MacroEditorPage editor) {
  if (!editor.get_macro_draft_undo_available() || !context.replaced_by_draft) return;
  const MacroEditorContext::ReplacedForm replaced = std::move(*context.replaced_by_draft);
  context.replaced_by_draft.reset();
  editor.set_macro_editor_name(replaced.name);
  editor.set_macro_editor_description(replaced.description);
  editor.set_macro_editor_script(replaced.script);
  editor.set_macro_review_confirmed(false);
  editor.set_macro_input_check_current(false);
  editor.set_macro_draft_undo_available(false);
  editor.set_macro_form_error("");
}

void run_macro_requested(MacroEditorContext& context, const MacroEditorServices& services, const std::string& mode,
                         bool advanced_consent, const std::string& definition_id) {
  const std::string id = trimmed_id(definition_id);
  const bool advanced = mode == "Advanced";
  if (id.empty()) return services.show_status(kRunUnavailableText);
  if (advanced && !advanced_consent) return services.show_status(kConsentRequiredText);
  services.show_status(kRunningText);
  if (!context.runs || !context.runs->start_test_run(id, advanced)) services.show_status(kRunUnavailableText);
}

}  // namespace rararodar
