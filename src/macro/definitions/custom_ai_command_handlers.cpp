#include "macro/definitions/custom_ai_command_handlers.h"

#include "common/random.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "macro/definitions/definitions_startup.h"
#include "transform/transformation_registry.h"

namespace rararodar {

std::expected<std::string, std::error_code> new_definition_guid() {
  auto uuid = RARARODAR_TRY(new_uuid_v4());
  return format_uuid_lower(uuid);
}

void publish_custom_ai_definitions(const RuntimeDefinitions& definitions, TransformationRegistry& registry) {
  CustomAiDefinitionIds ids;
  CustomAiFormats formats;
  for (const auto& id : runtime_definitions_iter(definitions)) {
    formats.emplace(id, definitions.custom_ai.find(id)->second.input_format);
    ids.insert(id);
  }
  registry.set_custom_ai_definition_ids(std::move(ids));
  registry.set_custom_ai_formats(std::move(formats));
}

CustomAiCommandHandlers::CustomAiCommandHandlers(RuntimeDefinitions loaded, RuntimeDefinitions current,
                                                 GuidSource guids)
    : loaded_(std::move(loaded)), current_(std::move(current)), guids_(std::move(guids)) {}

bool CustomAiCommandHandlers::reload(const CustomAiCommandStore* store, const NativeMacroStore* native_store,
                                     TransformationRegistry* registry) {
  auto composed = compose_runtime_definitions(loaded_, store, native_store);
  if (!composed) return false;
  current_ = std::move(*composed);
  if (registry) publish_custom_ai_definitions(current_, *registry);
  return true;
}

CustomAiHandlerOutcome CustomAiCommandHandlers::save(const CustomAiCommandForm& form, CustomAiCommandStore* store,
                                                     const NativeMacroStore* native_store,
                                                     TransformationRegistry* registry, int sort_order) {
  CustomAiHandlerOutcome failed{false, false, std::string(custom_ai_save_failed_text), {}, {}, {}};
  std::string id(trim_unicode_whitespace(form.id));
  bool is_new = id.empty() && !unactivated_new_id_;
  if (id.empty() && unactivated_new_id_) id = *unactivated_new_id_;
  if (is_new) {
    auto guid = guids_();
    if (!guid) return failed;
    id = std::move(*guid);
  }
  if (!store) return failed;

  CustomAiCommandEntry command{id,          form.name,          form.description,   form.icon_name,
                               form.prompt_template, form.input_format, form.output_format, form.enabled};
  CustomAiStoreResult result;
  if (is_new) {
    if (has_custom_ai_definition(current_, id)) return failed;
    result = store->add(command);
  } else {
    result = store->save(command, current_);
  }
  if (!result) return failed;

  if (!reload(store, native_store, registry)) {
    if (is_new) unactivated_new_id_ = id;
    return {false, false, std::string(custom_ai_saved_not_active_text), {}, id, {}};
  }
  unactivated_new_id_.reset();
  return {true, true, {}, std::string(custom_ai_saved_text), id,
          build_custom_ai_command_list(current_, true, sort_order)};
}

CustomAiHandlerOutcome CustomAiCommandHandlers::remove(std::string_view id, CustomAiCommandStore* store,
                                                       const NativeMacroStore* native_store,
                                                       TransformationRegistry* registry, int sort_order) {
  CustomAiHandlerOutcome failed{false, false, {}, std::string(custom_ai_delete_failed_text), {}, {}};
  if (!store) return failed;
  if (!store->remove(id, current_)) return failed;
  if (!reload(store, native_store, registry)) return failed;
  if (unactivated_new_id_ && *unactivated_new_id_ == id) unactivated_new_id_.reset();
  return {true, false, {}, std::string(custom_ai_deleted_text), {},
          build_custom_ai_command_list(current_, true, sort_order)};
}

}  // namespace rararodar
