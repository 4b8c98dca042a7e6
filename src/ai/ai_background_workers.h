#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "ai/model_catalog.h"
#include "ai/provider_configuration.h"
#include "net/name_resolver.h"
#include "platform/desktop_opener.h"
#include "runtime/lifecycle_gate.h"

namespace rararodar {

// Workers that do the slow AI work off the UI thread. Each one owns its inputs, and its only way back is
// the posting function it is given, which hands a closure to the UI thread's event loop (false when the
// loop no longer takes closures; the result is then dropped). No worker touches a window.

// The setup wizard's Ollama check: the models of the server at `base_url` with their display texts.
struct OllamaCheckResult {
  uint64_t check_number = 0;
  AiResult<ModelChoiceList> models;
};
void start_ollama_check_worker(std::string base_url, uint64_t check_number, NameResolver& resolver,
                               std::function<bool(OllamaCheckResult)> post_completion);

// What the wizard shows for a check that is still the current one.
inline constexpr std::string_view kOllamaUnreachable =
    "Ollamaに接続できません。起動状態とBase URLを確認して再確認してください。";
inline constexpr std::string_view kOllamaWithoutModels =
    "モデルが見つかりません。Ollamaでモデルを追加してから再確認してください。";
inline constexpr std::string_view kOllamaFound = "Ollamaが検出されました！";
std::string_view ollama_check_status_text(const AiResult<ModelChoiceList>& models);

// The catalog refresh: one result per provider tag, posted only when no newer refresh began meanwhile.
struct CatalogRequest {
  std::string provider_tag;
  AiResult<AiProviderConfiguration> configuration;  // the kind its build failed with
};
struct CatalogResult {
  std::string provider_tag;
  AiResult<std::vector<ModelCatalogEntry>> catalog;
};
// The token goes back to its gate with the posted results (through the completion) or, when the worker
// stops early, right away.
void start_model_catalog_worker(std::vector<CatalogRequest> requests, uint64_t generation_at_start,
                                std::shared_ptr<std::atomic<uint64_t>> generation, LifecycleToken token,
                                NameResolver& resolver,
                                std::function<bool(std::vector<CatalogResult>, LifecycleToken)> post_completion);

// A provider's help page: checked as a URL and opened with the desktop's opener. Only a failure posts.
inline constexpr std::string_view kHelpPageFailed = "ヘルプを開けませんでした。";
void start_provider_page_worker(std::string address, std::shared_ptr<DesktopOpener> opener,
                                std::function<bool()> post_failure);

}  // namespace rararodar
