#include "ui/command_palette_entries.h"

#include <algorithm>
#include <array>

#include "common/text_trim.h"
#include "store/history_list_helpers.h"
#include "transform/transformation_table.h"
#include "ui/command_palette.h"

namespace rararodar {
namespace {

constexpr std::string_view kNavigation = "Navigation";
constexpr std::string_view kSystem = "System";
constexpr std::string_view kTransformation = "Transformation";
constexpr std::string_view kSnippet = "Snippet";

struct FixedCommand {
  std::string_view command_id;
  std::string_view title;
  std::string_view kind_label;
  std::string_view description;
};

constexpr std::array<FixedCommand, 8> kFixedCommands{{
    {"navigation:home", "変換画面へ移動", kNavigation, "変換とプレビューを表示します"},
    {"navigation:history", "履歴画面へ移動", kNavigation, "クリップボード履歴を表示します"},
    {"navigation:snippets", "定型文画面へ移動", kNavigation, "定型文を表示します"},
    {"navigation:settings", "設定画面へ移動", kNavigation, "設定を表示します"},
    {"system:theme", "テーマ切り替え", kSystem, "ライトとダークを切り替えます"},
    {"system:shortcut-help", "ヘルプを表示 (ショートカット一覧)", kSystem, "現在のグローバルホットキーを表示します"},
    {"system:screen-capture", "画面キャプチャ開始", kSystem, "デスクトップの画面切り取りを起動して画像を待機します"},
    {"system:screen-capture-cancel", "画面キャプチャ待機をキャンセル", kSystem, "待機中の画面キャプチャをキャンセルします"},
}};

constexpr std::string_view kTransformationDescription = "現在の入力に変換を適用します";
constexpr std::string_view kSnippetDescription = "定型文をクリップボードへコピーします";
constexpr unsigned kAnySnippetContentKind = 1u | 2u | 4u | 8u;

class PaletteQuery {
 public:
  explicit PaletteQuery(std::string_view search_text) : needle_(unicode_lower(trim_unicode_whitespace(search_text))) {}
  bool matches(std::string_view title, std::string_view kind_label) const {
    if (needle_.empty()) return true;
    return unicode_lower(title).find(needle_) != std::string::npos ||
           unicode_lower(kind_label).find(needle_) != std::string::npos;
  }

 private:
  std::string needle_;
};

struct TransformationCandidate {
  std::string id;
  std::string title;
};

std::vector<TransformationCandidate> transformation_candidates(const TransformationListSources& sources,
                                                               std::string_view search_text, bool kind_named) {
  std::vector<TransformationCandidate> candidates;
  // A query naming the kind lists every registry entry, not only those the registry search keeps.
  for (auto& [id, name] : sources.registry.search_transformations(kind_named ? std::string_view{} : search_text)) {
    candidates.push_back({std::move(id), std::move(name)});
  }
  std::vector<const CustomAiListEntry*> custom_ai;
  for (const CustomAiListEntry& entry : sources.custom_ai) custom_ai.push_back(&entry);
  std::ranges::sort(custom_ai, {}, &CustomAiListEntry::id);
  for (const CustomAiListEntry* entry : custom_ai) {
    if (entry->enabled && !entry->needs_review) candidates.push_back({entry->id, entry->name});
  }
  std::vector<const RuntimeMacroListEntry*> macros;
  for (const RuntimeMacroListEntry& entry : sources.macros) macros.push_back(&entry);
  std::ranges::sort(macros, {}, &RuntimeMacroListEntry::macro_id);
  for (const RuntimeMacroListEntry* entry : macros) {
    if (!entry->enabled || entry->needs_review) continue;
    candidates.push_back({std::string(kMacroIdPrefix) + entry->macro_id, runtime_macro_title(sources, *entry)});
  }
  return candidates;
}

}  // namespace

std::vector<CommandPaletteEntryData> build_command_palette_entries(const TransformationListSources& sources,
                                                                   std::span<const SnippetItem> snippets,
                                                                   std::string_view search_text,
                                                                   const ClipboardData* input) {
  const PaletteQuery query(search_text);
  std::vector<CommandPaletteEntryData> entries;
  for (const FixedCommand& command : kFixedCommands) {
    if (!query.matches(command.title, command.kind_label)) continue;
    entries.push_back({std::string(command.kind_label), std::string(command.description),
                       std::string(command.command_id), std::string(command.title), true});
  }
  const bool kind_named = query.matches("", kTransformation);
  for (TransformationCandidate& candidate : transformation_candidates(sources, search_text, kind_named)) {
    if (!query.matches(candidate.title, kTransformation)) continue;
    const bool enabled = input == nullptr || sources.registry.is_transformation_available(candidate.id, *input);
    entries.push_back({std::string(kTransformation), std::string(kTransformationDescription),
                       "transformation:" + candidate.id, std::move(candidate.title), enabled});
  }
  for (const SnippetItem& snippet : snippets) {
    if (!query.matches(snippet.title, kSnippet)) continue;
    entries.push_back({std::string(kSnippet), std::string(kSnippetDescription), "snippet:" + snippet.id, snippet.title,
                       (snippet.content.kinds & kAnySnippetContentKind) != 0});
  }
  std::ranges::stable_sort(entries, [](const CommandPaletteEntryData& a, const CommandPaletteEntryData& b) {
    if (a.kind_label != b.kind_label) return a.kind_label < b.kind_label;
    return a.title < b.title;  // std::string compares bytes as unsigned char
  });
  return entries;
}

void build_command_palette(CommandPalette& palette, const TransformationListSources& sources,
                           std::span<const SnippetItem> snippets, std::string_view search_text,
                           const ClipboardData* input) {
  std::vector<CommandPaletteEntryData> entries = build_command_palette_entries(sources, snippets, search_text, input);
  const bool empty = entries.empty();
  palette.set_command_palette_status_text(empty ? kPaletteNoMatchText : kPaletteKeysText);
  palette.set_command_palette_entries(std::move(entries));
  palette.set_command_palette_selected_index(empty ? -1 : 0);
}

}  // namespace rararodar
