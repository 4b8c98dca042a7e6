/*
 * Takes one macro run from the clipboard back to the clipboard: read, run, check the text,
 * publish. The first step that fails ends the run with a short string code, and publishing comes
 * last, so an earlier failure publishes nothing.
 */
#include "app/macro_wiring/macro_run_request.h"

#include "common/try.h"

namespace rararodar {

bool macro_advanced_allowed(std::string_view mode, bool confirmed) { return mode == "Advanced" && confirmed; }

std::expected<uint32_t, std::string> run_macro_request(ClipboardHistoryService& services,
                                                       const MacroDefinitionRunner& run_definition,
                                                       std::string_view macro_id, bool advanced_allowed,
                                                       const std::optional<ItemIdentity>& identity) {
  auto input = RARARODAR_TRY(read_clipboard_via_port(services));
  const auto output = run_definition(macro_id, input, advanced_allowed);
  // The runner's own error code is dropped here: every failed run reads as macro_unavailable to
  // the caller.
  if (!output) return std::unexpected(std::string("macro_unavailable"));
  // The text alone, under the clipboard's limits.
  auto result = assemble_clipboard_data(*output, std::nullopt, std::nullopt, {}, {});
  if (!result) return std::unexpected(std::string("macro_result_invalid"));
  // Without an identity the history could not record the run: refuse before the clipboard changes.
  if (!identity) return std::unexpected(std::string("macro_commit_failed"));
  // The input goes along with the result, so publishing sees the same clipboard read the macro ran
  // on.
  const auto published = publish_macro_result(services, input, *result, macro_id, identity);
  if (!published) return std::unexpected(std::string("macro_commit_failed"));
  return published->sequence;
}

}  // namespace rararodar
