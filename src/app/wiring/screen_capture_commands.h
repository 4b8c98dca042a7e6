#pragma once

// The palette's screen-capture commands over the running capture road: the desktop's region clip is
// started, its wait armed with the 30-second timeout, and the image that lands on the clipboard closes it.

#include <functional>
#include <memory>

#include "app/window/palette_handlers.h"
#include "platform/screen_clip.h"
#include "services/clipboard_capture.h"
#include "ui/main_window.h"

namespace rararodar {

// `capture` gives the capture road's context once it runs (none before, or without a history): then
// nothing can wait for the image and the start reports that it could not start.
ScreenCaptureCommands screen_capture_commands(std::function<std::shared_ptr<ClipboardCaptureContext>()> capture,
                                              std::shared_ptr<ScreenClipLauncher> launcher, MainWindow window);

}  // namespace rararodar
