#pragma once

#include "macro/definitions/custom_ai_command_list.h"
#include "macro/definitions/custom_ai_command_store.h"
#include "macro/definitions/native_macro_store.h"
#include "macro/definitions/runtime_definitions.h"

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <system_error>

namespace rararodar {

class TransformationRegistry;

// A new lower-case GUID (8-4-4-4-12 hex digits) for a custom AI command or a macro.
[[nodiscard]] std::expected<std::string, std::error_code> new_definition_guid();

// Replaces (never merges) the registry's custom AI ids and formats with those of `definitions`, so a
// deleted command can no longer be run from a pin or the palette.
void publish_custom_ai_definitions(const RuntimeDefinitions& definitions, TransformationRegistry& registry);

// The custom AI editor's fields, in the order the callback passes them.
struct CustomAiCommandForm {
  std::string id;  // empty for a new command
  std::string name;
  std::string description;
  std::string prompt_template;
  std::string icon_name;
  std::string input_format;
  std::string output_format;
  bool enabled = false;
};

struct CustomAiHandlerOutcome {
  bool succeeded = false;
  bool close_editor = false;
  std::string form_error;   // custom_ai_form_error
  std::string status_text;  // status_text; empty: leave as it is
  std::optional<std::string> editor_id;  // the id the open editor now edits
  std::optional<CustomAiCommandList> list;  // the refreshed table, after a change that took effect
};

// Save and delete of custom AI commands. The caller holds the "custom AI store" lock around each call, on
// the UI thread, and passes the native macros as they are at that moment; the list, transformation and
// palette refreshes that follow a success are the caller's.
class CustomAiCommandHandlers {
 public:
  using GuidSource = std::function<std::expected<std::string, std::error_code>()>;

  CustomAiCommandHandlers(RuntimeDefinitions loaded, RuntimeDefinitions current, GuidSource guids = new_definition_guid);

  CustomAiHandlerOutcome save(const CustomAiCommandForm& form, CustomAiCommandStore* store,
                              const NativeMacroStore* native_store, TransformationRegistry* registry,
                              int sort_order);
  CustomAiHandlerOutcome remove(std::string_view id, CustomAiCommandStore* store, const NativeMacroStore* native_store,
                                TransformationRegistry* registry, int sort_order);
  // The editor was closed or opened for another command: a fresh save is a new command again.
  void editor_closed() { unactivated_new_id_.reset(); }

  const RuntimeDefinitions& current() const { return current_; }

 private:
  bool reload(const CustomAiCommandStore* store, const NativeMacroStore* native_store,
              TransformationRegistry* registry);

  RuntimeDefinitions loaded_;
  RuntimeDefinitions current_;
  GuidSource guids_;
  // A new command whose store write succeeded while its reload failed: retrying saves it, not a copy.
  std::optional<std::string> unactivated_new_id_;
};

inline constexpr std::string_view custom_ai_saved_text = "カスタムAIコマンドを保存しました。";
inline constexpr std::string_view custom_ai_save_failed_text =
    "保存できません。名前、プロンプト、形式、または外部変更を確認してください。";
inline constexpr std::string_view custom_ai_saved_not_active_text =
    "カスタムAIコマンドは保存しましたが、まだ有効になっていません。もう一度保存するか、再起動してください。";
inline constexpr std::string_view custom_ai_deleted_text = "カスタムAIコマンドを削除しました。";
inline constexpr std::string_view custom_ai_delete_failed_text = "削除できません。外部変更を確認して再起動してください。";

}  // namespace rararodar
