#include "macro/definitions/custom_ai_command_list.h"

#include "store/name_order.h"

namespace rararodar {

CustomAiCommandList build_custom_ai_command_list(const RuntimeDefinitions& definitions, bool store_open,
                                                 int sort_order) {
  CustomAiCommandList list;
  for (const auto& [id, definition] : definitions.custom_ai) {
    CustomAiCommandTableRow row;
    row.description = definition.description;
    row.formats = definition.input_format + " → " + definition.output_format;
    row.icon = definition.icon_name;
    row.id = definition.id;
    row.input_type = definition.input_format;
    row.name = definition.name;
    row.output_type = definition.output_format;
    row.prompt = definition.prompt_template;
    row.status = definition.needs_review ? "移行済み・要レビュー・実行不可" : definition.enabled ? "有効" : "無効";
    row.editable = store_open;
    row.enabled = definition.enabled;
    list.rows.push_back(std::move(row));
  }
  list.status_text = store_open ? std::to_string(list.rows.size()) + "件のカスタムAIコマンド"
                                : "カスタムAIコマンドの保存先を利用できません。";
  if (sort_order != 0) sort_custom_ai_command_rows(list.rows, sort_order == 2);
  return list;
}

void sort_custom_ai_command_rows(std::vector<CustomAiCommandTableRow>& rows, bool descending) {
  sort_by_lowered_name_then_id(rows, descending);
}

}  // namespace rararodar
