#pragma once

// The content last read from the clipboard, shared by the pages' handlers behind the "clipboard" lock.

#include <optional>

#include "clipboard/clipboard_data.h"
#include "common/named_mutex.h"

namespace rararodar {

using ClipboardSnapshot = NamedMutex<std::optional<ClipboardData>>;

}  // namespace rararodar
