#pragma once

// The pages as start-up makes them, for a program without macros, custom AI commands or quick action card.

#include <memory>
#include <vector>

#include "app/history_page/history_handlers.h"
#include "app/wiring/page_wiring.h"

namespace rararodar::test {

inline std::shared_ptr<PageWiring> make_pages(PageWiringParts parts) {
  const ArmedPaste paste = open_armed_paste();
  auto history = make_history_context(parts.gate, parts.window, parts.facade, parts.auto_paste_enabled, paste);
  RunSources run{make_program_registry(parts.ai_service != nullptr),
                 std::make_shared<CustomAiRunDefinitions>(),
                 std::make_shared<NamedMutex<std::vector<CustomAiListEntry>>>("custom AI list"),
                 nullptr,
                 {},
                 {}};
  return std::make_shared<PageWiring>(std::move(parts), std::move(history), paste, std::move(run), nullptr);
}

}  // namespace rararodar::test
