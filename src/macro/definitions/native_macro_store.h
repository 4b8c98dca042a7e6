#pragma once

#include "macro/definitions/definition_rules.h"
#include "macro/definitions/macro_store_error.h"
#include "macro/definitions/native_macros_document.h"

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace rararodar {

// What the macro editor (or the legacy import) submits; capabilities, risk and file name are computed.
struct NativeMacroInput {
  std::string id;
  std::string name;
  std::string description;
  std::string script;
  std::set<std::string> input_types;
  std::string output_type;
  bool enabled = false;
};

struct NativeMacroCheck {
  std::string risk_level;
  NameSet capabilities;
};

inline constexpr size_t max_native_macros = 1024;

// The user's JavaScript macros in macro-commands.json, each with its definition file beside it. Callers
// hold it under one mutex; the store takes no lock.
class NativeMacroStore {
 public:
  [[nodiscard]] static std::expected<NativeMacroStore, MacroStoreError> load(const std::filesystem::path& data_folder);

  [[nodiscard]] std::expected<void, MacroStoreError> add(const NativeMacroInput& input);
  [[nodiscard]] std::expected<void, MacroStoreError> update(const NativeMacroInput& input);
  [[nodiscard]] std::expected<void, MacroStoreError> remove(std::string_view id);

  // Rows for the macro table, in id order.
  std::vector<NativeMacroEntry> list() const;
  bool contains(std::string_view id) const { return entries_.contains(id); }
  size_t size() const { return entries_.size(); }
  const std::filesystem::path& data_folder() const { return data_folder_; }
  std::filesystem::path definition_path(std::string_view id) const;

 private:
  using Entries = std::map<std::string, NativeMacroEntry, std::less<>>;

  [[nodiscard]] std::expected<void, MacroStoreError> save(const NativeMacroInput& input, bool is_update);
  [[nodiscard]] std::expected<void, MacroStoreError> verify_unchanged() const;
  [[nodiscard]] std::expected<void, MacroStoreError> write_document(const Entries& entries);

  std::filesystem::path data_folder_;
  std::filesystem::path store_path_;
  Entries entries_;
  std::optional<std::string> last_known_bytes_;
};

// Validation only: trimmed texts, field rules, script analysis; gives the risk level and capabilities.
[[nodiscard]] std::expected<NativeMacroCheck, MacroStoreError> check_native_macro_input(const NativeMacroInput& input);

// The store file's rules on top of the reader: schema, count, ids, definition file names.
[[nodiscard]] std::expected<std::map<std::string, NativeMacroEntry, std::less<>>, MacroStoreError> parse_macro_commands(
    std::string_view bytes);

}  // namespace rararodar
