#include "app/macro_settings/macro_list.h"

#include "app/macro_settings/approval_list.h"
#include "macro/definitions/migrated_macro_definition.h"
#include "store/name_order.h"

#include <map>
#include <string>

namespace rararodar {
namespace {

std::string joined(const std::set<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

std::string validation_state_of(const RuntimeMacro& entry) {
  if (entry.needs_review) return "移行形式が未対応・実行不可";
  return entry.enabled ? "入力チェック済み・有効（権限は実行時に確認）" : "入力チェック済み・無効";
}

// The first `count` characters (not bytes) of a UTF-8 text.
std::string first_characters(std::string_view text, size_t count) {
  size_t end = 0;
  for (size_t seen = 0; end < text.size() && seen < count; ++seen) {
    ++end;
    while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
  }
  return std::string(text.substr(0, end));
}

}  // namespace

std::vector<MacroDefinitionRow> macro_rows_of(const RuntimeDefinitions& definitions,
                                              std::span<const NativeMacroEntry> native_macros) {
  // Of two native macros with one id the later wins.
  std::map<std::string, const NativeMacroEntry*, std::less<>> natives;
  for (const NativeMacroEntry& entry : native_macros) natives[entry.id] = &entry;

  std::vector<MacroDefinitionRow> rows;
  for (const auto& [id, entry] : definitions.macros) {
    MacroDefinitionRow row;
    row.approval = "個別承認: 未確認";
    row.id = id;
    row.validation_state = validation_state_of(entry);
    row.enabled = entry.enabled;
    if (auto native = natives.find(id); native != natives.end()) {
      const NativeMacroEntry& macro = *native->second;
      row.capabilities = joined(macro.capabilities);
      row.description = macro.description;
      row.input_types = joined(macro.input_types);
      row.name = macro.name;
      row.output_type = macro.output_type;
      row.risk = macro.risk_level;
      row.source_text = macro.script;
      row.accepts_files = macro.input_types.contains("FilePaths");
      row.accepts_html = macro.input_types.contains("Html");
      row.accepts_image = macro.input_types.contains("Image");
      row.accepts_text = macro.input_types.contains("Text");
      row.runtime_compatible = true;
    } else {
      auto summary = read_migrated_macro_summary(entry.definition_path, id);
      row.name = summary ? summary->name : "名称なしの移行マクロ（ID: " + first_characters(id, 12) + "）";
      row.description = summary ? summary->description : "移行済みマクロ";
      row.input_types = "移行定義を参照";
      row.output_type = "移行定義を参照";
      row.risk = "互換外";
      row.runtime_compatible = false;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void refresh_macro_list(MacroPage& page, const RuntimeDefinitions& definitions,
                        std::span<const NativeMacroEntry> native_macros) {
  page.set_macro_rows(macro_rows_of(definitions, native_macros));
  annotate_macro_approvals(page);
  if (const int sort = page.get_macro_sort_state(); sort != 0) sort_macro_list(page, sort == 2);
}

void sort_macro_list(MacroPage& page, bool descending) {
  std::vector<MacroDefinitionRow> rows = page.get_macro_rows();
  sort_by_lowered_name_then_id(rows, descending);
  page.set_macro_rows(std::move(rows));
}

void install_macro_sort_handler(MacroPage page) {
  page.on_sort_macros_requested([page](bool descending) mutable {
    if (page.alive()) sort_macro_list(page, descending);
  });
}

}  // namespace rararodar
