/*
 * Builds the rows of the transformation list from three sources: built-in transformations, custom
 * AI commands and runtime macros. build_transformation_list filters each source by input and
 * search text, appends the survivors to one vector and sorts it, without touching the page.
 * refresh_transformation_list wraps it, taking the selected id from the page and writing the
 * finished state back. The remaining functions supply the page's current input and the pinned set
 * after a toggle.
 */
#include "ui/transformation_list.h"

#include <algorithm>
#include <array>
#include <utility>

#include "common/text_trim.h"
#include "store/history_list_helpers.h"
#include "transform/content_action_suggestion.h"
#include "transform/transformation_table.h"
#include "ui/home_page.h"

namespace rararodar {
namespace {

// Looked up by exact id in transformation_description; an id without an entry gets an empty
// description, so its row still appears.
constexpr std::array<std::pair<std::string_view, std::string_view>, 10> kDescriptions{{
    {"text.base64.encode", "テキストをBase64へエンコードします"},
    {"text.json.format", "JSONを読みやすくインデント整形します"},
    {"text.case.upper", "英字を大文字へ変換します"},
    {"text.case.camel", "語句をcamelCaseへ変換します"},
    {"html.text.extract", "HTMLから表示テキストを抽出します"},
    {"html.browser.preview", "sandbox属性付き一時HTMLを既定の外部ブラウザーで表示します"},
    {"image.save", "clipboard画像をPNGとして保存します"},
    {"image.text.ai", "画像から文字を認識します"},
    {"text.url.open", "検証済みHTTP(S) URLを既定browserで開きます"},
    {"path.name.extract", "file pathからfile名を抽出します"},
}};

// The part before the first dot: "text.base64.encode" gives "text". An id without a dot is its own
// category.
std::string category_of(std::string_view id) {
  const auto dot = id.find('.');
  return std::string(dot == std::string_view::npos ? id : id.substr(0, dot));
}

// The search text is trimmed and lowercased once, and candidates are lowercased as they are
// compared, so " JSON " matches the id "text.json.format". One candidate containing the needle as
// a substring is enough.
class Query {
 public:
  explicit Query(std::string_view search_text) : needle_(unicode_lower(trim_unicode_whitespace(search_text))) {}
  bool empty() const { return needle_.empty(); }
  bool matches(std::initializer_list<std::string_view> candidates) const {
    if (needle_.empty()) return true;
    return std::ranges::any_of(candidates, [&](std::string_view candidate) {
      return unicode_lower(candidate).find(needle_) != std::string::npos;
    });
  }

 private:
  std::string needle_;
};

bool is_pinned(std::span<const std::string> pinned_ids, std::string_view id) {
  return std::ranges::find(pinned_ids, id) != pinned_ids.end();
}

}  // namespace

std::string runtime_macro_title(const TransformationListSources& sources, const RuntimeMacroListEntry& entry) {
  std::string title = entry.recorded_name;
  // The callback may be unset, and calling an empty std::function throws, hence the test. A
  // missing name and an empty one both fall through to the id-based title.
  if (title.empty() && sources.migrated_macro_name) title = sources.migrated_macro_name(entry.macro_id).value_or("");
  if (title.empty()) title = "Macro: " + entry.macro_id;
  return title;
}

std::string_view transformation_description(std::string_view id) {
  for (const auto& [known, description] : kDescriptions) {
    if (known == id) return description;
  }
  return {};
}

TransformationListState build_transformation_list(const TransformationListSources& sources, std::string_view search_text,
                                                  const ClipboardData* input, std::span<const std::string> pinned_ids,
                                                  std::string_view selected_id) {
  const TransformationRegistry& registry = sources.registry;
  TransformationListState state;
  const std::optional<ContentActionFacts> facts =
      input != nullptr ? std::optional(content_action_facts(*input)) : std::nullopt;
  // Points into the local facts, so it must not be kept beyond this call; null means there is no
  // input.
  const ContentActionFacts* content_facts = facts ? &*facts : nullptr;
  if (facts) {
    if (const auto suggested = suggest_content_action(*facts)) {
      // The suggestion line needs both a suggested id and a hint for it; if either is missing, the
      // text stays empty.
      if (const auto hint = detect_content_actions(*suggested, content_facts)) {
        state.suggestion_text = std::string(*hint) + " \u2014 " + std::string(*suggested);
      }
    }
  }
  // Taken from the pinned ids and not from the rows, so it holds even when the filter hides the
  // selected transformation.
  state.selected_pinned = is_pinned(pinned_ids, selected_id);
  const Query query(search_text);
  // The two tests have different effects: a row that is not accepted is left out, while one that
  // is accepted but not available is listed with its flag false. Without input both pass.
  const auto accepts = [&](std::string_view id) {
    return input == nullptr || registry.transformation_accepts_input(id, *input);
  };
  const auto available = [&](std::string_view id) {
    return input == nullptr || registry.is_transformation_available(id, *input);
  };

  // The search text is not handed to the registry; query does the filtering, so that the displayed
  // title can match as well as the id and the name.
  for (const auto& [id, name] : registry.search_transformations("")) {
    if (!accepts(id)) continue;
    const std::string title = transformation_display_name(id, name);
    if (!query.matches({id, name, title})) continue;
    const auto hint = detect_content_actions(id, content_facts);
    // The values are positional and must follow the field order of TransformationChoiceData. A row
    // counts as suggested exactly when it has a hint.
    state.choices.push_back({std::string(transformation_description(id)), category_of(id), id, title,
                             std::string(hint.value_or("")), available(id), is_pinned(pinned_ids, id),
                             hint.has_value()});
  }

  std::vector<const CustomAiListEntry*> custom_ai;
  for (const CustomAiListEntry& entry : sources.custom_ai) custom_ai.push_back(&entry);
  // Sorting pointers leaves the caller's span untouched. The id order matters later, because the
  // stable sort keeps it for commands with equal titles.
  std::ranges::sort(custom_ai, {}, &CustomAiListEntry::id);
  for (const CustomAiListEntry* entry : custom_ai) {
    // needs_review starts out true in the entry, so a command stays hidden until its source clears
    // that flag and sets enabled.
    if (!entry->enabled || entry->needs_review || !accepts(entry->id)) continue;
    if (!query.matches({entry->id, entry->name, entry->description})) continue;
    state.choices.push_back({entry->description, "ai", entry->id, entry->name, "", available(entry->id),
                             is_pinned(pinned_ids, entry->id), false});
  }

  std::vector<const RuntimeMacroListEntry*> macros;
  for (const RuntimeMacroListEntry& entry : sources.macros) macros.push_back(&entry);
  std::ranges::sort(macros, {}, &RuntimeMacroListEntry::macro_id);
  for (const RuntimeMacroListEntry* entry : macros) {
    if (!entry->enabled || entry->needs_review) continue;
    // Macros are known to the list by the prefixed id, so pins, the registry checks and the search
    // all use it, not the bare macro_id.
    const std::string id = std::string(kMacroIdPrefix) + entry->macro_id;
    const std::string title = runtime_macro_title(sources, *entry);
    if (!accepts(id) || !query.matches({id, title})) continue;
    state.choices.push_back({"", "code", id, title, "", available(id), is_pinned(pinned_ids, id), false});
  }

  // Pinned beats suggested, and suggested beats title: a pinned "Zip" comes before a suggested
  // "Beta", which comes before a plain "Alpha". Titles compare by byte, so "Zip" precedes "alpha".
  // Stability keeps the order in which the sources were appended for full ties.
  std::ranges::stable_sort(state.choices, [](const TransformationChoiceData& a, const TransformationChoiceData& b) {
    if (a.pinned != b.pinned) return a.pinned;
    if (a.suggested != b.suggested) return a.suggested;
    return a.title < b.title;  // std::string compares bytes as unsigned char
  });
  // Stays false when the list is empty without a search, for example because no transformation
  // accepts the input.
  state.no_match = !query.empty() && state.choices.empty();
  // These four flags depend on the input alone; neither the search text nor the rows above affect
  // them.
  state.upper_case_available = available("text.case.upper");
  state.camel_case_available = available("text.case.camel");
  state.json_format_available = available("text.json.format");
  state.base64_encode_available = available("text.base64.encode");
  return state;
}

void refresh_transformation_list(HomePage page, const TransformationListSources& sources,
                                 std::string_view search_text, const ClipboardData* input,
                                 std::span<const std::string> pinned_ids) {
  TransformationListState state =
      build_transformation_list(sources, search_text, input, pinned_ids, page.get_selected_transformation_id());
  page.set_transformation_suggestion_text(state.suggestion_text);
  page.set_selected_transformation_pinned(state.selected_pinned);
  page.set_transformation_filter_empty(state.no_match);
  page.set_upper_case_available(state.upper_case_available);
  page.set_camel_case_available(state.camel_case_available);
  page.set_json_format_available(state.json_format_available);
  page.set_base64_encode_available(state.base64_encode_available);
  page.set_transformation_choices(std::move(state.choices));
}

std::optional<ClipboardData> current_transform_page_input(HomePage page,
                                                          NamedMutex<std::optional<ClipboardData>>& snapshot) {
  if (page.get_transform_input_from_clipboard()) {
    auto held = snapshot.try_lock_tolerant();
    if (!held || !**held) return std::nullopt;
    // Copies the content while held still keeps the lock, so the caller works on its own data.
    return ***held;
  }
  // Text typed on the page becomes text-only content, with the other parts passed as absent or
  // empty.
  std::string text = page.get_transform_input_text();
  if (text.empty()) return std::nullopt;
  auto content = assemble_clipboard_data(std::move(text), std::nullopt, std::nullopt, {}, {});
  if (!content) return std::nullopt;
  return std::move(*content);
}

std::vector<std::string> toggled_pinned_ids(std::span<const std::string> pinned_ids, std::string_view id) {
  std::vector<std::string> toggled(pinned_ids.begin(), pinned_ids.end());
  if (const auto found = std::ranges::find(toggled, id); found != toggled.end()) {
    toggled.erase(found);
  } else {
    toggled.emplace_back(id);
  }
  // The result is sorted and free of duplicates whatever order came in: toggling "c" on {"b", "a"}
  // gives {"a", "b", "c"}.
  std::ranges::sort(toggled);
  const auto [first, last] = std::ranges::unique(toggled);
  toggled.erase(first, last);
  return toggled;
}

}  // namespace rararodar
