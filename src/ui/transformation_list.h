#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"
#include "transform/transformation_registry.h"
#include "ui/row_records.h"

namespace rararodar {

class HomePage;

// What the transformation list needs of one custom AI command and one runtime macro.
struct CustomAiListEntry {
  std::string id;
  std::string name;
  std::string description;
  bool enabled = false;
  bool needs_review = true;
};
struct RuntimeMacroListEntry {
  std::string macro_id;
  std::string recorded_name;  // empty when none was recorded with the macro
  bool enabled = false;
  bool needs_review = true;
};

// The sources of the list, read while the caller holds the runtime definitions' read lock.
struct TransformationListSources {
  const TransformationRegistry& registry;
  std::span<const CustomAiListEntry> custom_ai;
  std::span<const RuntimeMacroListEntry> macros;
  // The name in a macro's definition file, when it can be read.
  std::function<std::optional<std::string>(std::string_view macro_id)> migrated_macro_name;
};

struct TransformationListState {
  std::vector<TransformationChoiceData> choices;
  std::string suggestion_text;  // detection text, " — " and the suggested id; else empty
  bool selected_pinned = false;
  bool no_match = false;
  bool upper_case_available = true;
  bool camel_case_available = true;
  bool json_format_available = true;
  bool base64_encode_available = true;
};

// A runtime macro's title: its recorded name, else the name in its definition file, else "Macro: " and its id.
std::string runtime_macro_title(const TransformationListSources& sources, const RuntimeMacroListEntry& entry);

// The fixed one-line description of eleven built-in ids; empty for every other id.
std::string_view transformation_description(std::string_view id);

// The rows of the home page's transformation list for the input (none: no input), filtered by the
// search text, pinned rows first, then suggested ones, then by title bytes; ties keep the order of
// built-ins, custom AI commands, macros.
TransformationListState build_transformation_list(const TransformationListSources& sources, std::string_view search_text,
                                                  const ClipboardData* input, std::span<const std::string> pinned_ids,
                                                  std::string_view selected_id);

// Reads the selected id from the page, builds the list and writes it with its companion properties.
void refresh_transformation_list(HomePage page, const TransformationListSources& sources,
                                 std::string_view search_text, const ClipboardData* input,
                                 std::span<const std::string> pinned_ids);

// The transform page's input: a copy of the loaded clipboard content, or the page text as text content.
// None when nothing is loaded, the snapshot lock is poisoned, or the text is empty or over the limits.
std::optional<ClipboardData> current_transform_page_input(HomePage page,
                                                          NamedMutex<std::optional<ClipboardData>>& snapshot);

// The pinned set after toggling `id` (removed when present, else added), in ascending byte order. The
// settings' limits are checked when the set is saved.
std::vector<std::string> toggled_pinned_ids(std::span<const std::string> pinned_ids, std::string_view id);

}  // namespace rararodar
