#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "transform/transformation_descriptor.h"
#include "transform/transformation_error.h"
#include "transform/transformation_plan.h"
#include "transform/transformation_table.h"

namespace rararodar {

using CustomAiDefinitionIds = std::set<std::string, std::less<>>;
// Definition id to "Text", "Html", "Image" or "FilePaths".
using CustomAiFormats = std::map<std::string, std::string, std::less<>>;
// Macro definition id (without "Macro::") to the format names it takes.
using MacroFormats = std::map<std::string, std::set<std::string, std::less<>>, std::less<>>;

inline constexpr std::string_view kMacroIdPrefix = "Macro::";

// 1 to 128 ASCII letters, digits, "-", "." and "_".
bool is_valid_runtime_definition_id(std::string_view id);

// Where a transformation id becomes something that runs: the built-in table with its aliases, and what is
// known of the user's custom AI and macro definitions. Shared by the UI thread and worker threads.
class TransformationRegistry {
 public:
  explicit TransformationRegistry(BuiltinTransformationMaps maps);
  TransformationRegistry(const TransformationRegistry&) = delete;
  TransformationRegistry& operator=(const TransformationRegistry&) = delete;

  void set_custom_ai_definition_ids(CustomAiDefinitionIds ids);
  void set_custom_ai_formats(CustomAiFormats formats);
  void set_macro_formats(MacroFormats formats);
  void set_ai_transport_available(bool available) { ai_transport_available_.store(available); }
  void set_macros_enabled(bool enabled) { macros_enabled_.store(enabled); }
  bool ai_transport_available() const { return ai_transport_available_.load(); }
  bool macros_enabled() const { return macros_enabled_.load(); }

  // Picks the part of the content the transformation consumes, then executes it.
  TransformationPlan run_transformation_for_clipboard(std::string_view id, const ClipboardData& content) const;
  TransformationPlan execute_transformation(std::string_view id, TransformationInput input) const;

  // (id, display name) of the built-ins whose id or display name contains the trimmed query, ignoring
  // case; never `ai.custom` or `macro.clipboard`; in id order.
  std::vector<std::pair<std::string, std::string>> search_transformations(std::string_view query) const;
  bool transformation_accepts_input(std::string_view id, const ClipboardData& content) const;
  bool is_transformation_available(std::string_view id, const ClipboardData& content) const;
  bool is_ai_transformation(std::string_view id) const;
  std::string canonical_transformation_id(std::string_view text) const;

  const TransformationIdMap& descriptors() const { return descriptors_; }
  const TransformationAliasMap& aliases() const { return aliases_; }

 private:
  enum class InputKind { Text, Html, FilePaths, Image };
  struct InputChoice {
    std::expected<InputKind, TransformationError> kind;
    bool built_in = false;  // chosen by a built-in descriptor (not a custom AI or macro definition)
  };

  const TransformationDescriptor* find_descriptor(std::string_view text) const;
  bool is_custom_ai_definition_id(std::string_view id) const;
  std::optional<std::string> custom_ai_format_of(std::string_view id) const;
  std::optional<std::set<std::string, std::less<>>> macro_formats_of(std::string_view macro_id) const;
  InputChoice choose_input(std::string_view id, const ClipboardData& content) const;
  TransformationPlan resolve_transformation(std::string_view id, const CustomAiDefinitionIds& custom_ids,
                                            TransformationInput input) const;
  TransformationPlan resolve_runtime_definition(std::string_view definition_id, std::string_view placeholder_id,
                                                TransformationInput input, bool macro) const;

  TransformationIdMap descriptors_;
  TransformationAliasMap aliases_;
  // Replaced whole, never edited in place: a writer only moves a new value in and cannot fail half-way, so
  // these locks cannot be left poisoned.
  mutable std::shared_mutex custom_ai_ids_lock_;
  CustomAiDefinitionIds custom_ai_ids_;
  mutable std::shared_mutex custom_ai_formats_lock_;
  CustomAiFormats custom_ai_formats_;
  mutable std::shared_mutex macro_formats_lock_;
  MacroFormats macro_formats_;
  std::atomic<bool> ai_transport_available_{false};
  std::atomic<bool> macros_enabled_{false};
};

// The registry of the built-in table, with no runtime definitions and both flags off.
[[nodiscard]] std::expected<std::unique_ptr<TransformationRegistry>, TransformationError> create_transformation_registry(
    int32_t local_offset_seconds);
std::unique_ptr<TransformationRegistry> with_ai_transport_flag(std::unique_ptr<TransformationRegistry> registry,
                                                               bool available);

}  // namespace rararodar
