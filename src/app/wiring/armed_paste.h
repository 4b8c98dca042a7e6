#pragma once

// The paste into the window that had the focus when a hotkey showed this one: one armed target for the
// history and snippet copies and the transformations' results alike. Made before the pages and the
// resident part, which both reach it.

#include <memory>
#include <optional>

#include "common/clock.h"
#include "common/named_mutex.h"
#include "platform/paste_target.h"
#include "resident/resident_bridge.h"
#include "services/transformation_worker.h"

namespace rararodar {

using WorkerPasteSlot = NamedMutex<std::optional<PasteTarget>>;

struct ArmedPaste {
  std::shared_ptr<PasteTargetSlot> target;
  std::shared_ptr<PasteDesktop> desktop;  // none without a desktop connection
  std::shared_ptr<const Clock> clock;
  // What the resident bridge arms when a hotkey shows the window with auto-paste on.
  std::shared_ptr<HotkeyPasteTarget> hotkey_target;
  // What the transformation worker sees of the armed target (only whether one was armed, and which window),
  // and its paste into it.
  std::shared_ptr<WorkerPasteSlot> worker_target;
  std::shared_ptr<PasteExecutor> worker_executor;
};

// Over the desktop's paste connection when one opens; without one, every paste leaves nothing to do.
ArmedPaste open_armed_paste();

}  // namespace rararodar
