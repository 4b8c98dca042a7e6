#pragma once

// The palette's screen-capture commands over the running capture road: the desktop's region clip is
// started, its wait armed with the 30-second timeout, and the image that lands on the clipboard closes it.

#include <functional>
#include <expected>
#include <memory>
#include <string>

#include "app/window/palette_handlers.h"
#include "platform/screen_clip.h"
#include "services/clipboard_capture.h"
#include "ui/main_window.h"

namespace rararodar {

// The commands over the capture road. `capture` gives the road's context once it runs (none before, or
// without a history, or given empty): then nothing can wait for the image and the start reports that it
// could not start.
class CaptureRoadScreenCapture final : public ScreenCaptureCommands {
 public:
  CaptureRoadScreenCapture(std::function<std::shared_ptr<ClipboardCaptureContext>()> capture,
                           std::shared_ptr<ScreenClipLauncher> launcher, MainWindow window);
  [[nodiscard]] std::expected<void, std::string> start() override;
  bool cancel() override;

 private:
  std::shared_ptr<ClipboardCaptureContext> context() const;

  std::function<std::shared_ptr<ClipboardCaptureContext>()> capture_;
  std::shared_ptr<ScreenClipLauncher> launcher_;
  MainWindow window_;
};

}  // namespace rararodar
