#include "app/wiring/screen_capture_commands.h"

#include <chrono>
#include <string>
#include <utility>

#include "common/try.h"
#include "runtime/ui_thread_dispatch.h"
#include "transform/screen_capture_start.h"

namespace rararodar {
namespace {

// The wait's end when no image came: only the wait of `generation` times out, and only once.
void arm_capture_timeout(std::shared_ptr<ClipboardCaptureContext> context, uint64_t generation, MainWindow window) {
  restart_named_ui_timer(kCaptureWaitTimer, std::chrono::milliseconds(kScreenCaptureWaitMs),
                         [context = std::move(context), generation, window]() mutable {
                           if (!close_timed_out_screen_capture(*context->pending_screen_capture, generation,
                                                               context->clock->now_ms())) {
                             return;
                           }
                           if (window.alive()) window.set_status_text(kScreenCaptureTimedOutText);
                         });
}

}  // namespace

CaptureRoadScreenCapture::CaptureRoadScreenCapture(std::function<std::shared_ptr<ClipboardCaptureContext>()> capture,
                                                   std::shared_ptr<ScreenClipLauncher> launcher, MainWindow window)
    : capture_(std::move(capture)), launcher_(std::move(launcher)), window_(window) {}

std::shared_ptr<ClipboardCaptureContext> CaptureRoadScreenCapture::context() const {
  return capture_ ? capture_() : nullptr;
}

std::expected<void, std::string> CaptureRoadScreenCapture::start() {
  auto context = this->context();
  if (!context || !context->pending_screen_capture || !context->clipboard_system || !context->clock) {
    return std::unexpected(std::string("screen_capture_launch_failed"));
  }
  std::expected<uint64_t, std::string> generation = std::unexpected(std::string("screen_capture_launch_failed"));
  if (auto pending = context->pending_screen_capture->try_lock_tolerant()) {
    generation = begin_screen_capture(**pending, context->clipboard_system->sequence_number(), *launcher_,
                                      context->clock->now_ms());
  }
  arm_capture_timeout(context, RARARODAR_TRY(generation), window_);
  return {};
}

bool CaptureRoadScreenCapture::cancel() {
  auto context = this->context();
  if (!context || !context->pending_screen_capture) return false;
  auto pending = context->pending_screen_capture->try_lock_tolerant();
  if (!pending || !(**pending).deadline_ms) return false;
  (**pending).deadline_ms.reset();
  cancel_named_timer(kCaptureWaitTimer);
  return true;
}

}  // namespace rararodar
