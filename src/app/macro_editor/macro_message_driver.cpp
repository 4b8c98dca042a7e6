#include "app/macro_editor/macro_message_driver.h"

#include <QGuiApplication>

namespace rararodar {

MacroMessageAnswer message_answer_from_button(int button) {
  if (button == kMacroMessageOk || button == kMacroMessageCancel) return {false, static_cast<uint8_t>(button)};
  return {true, 2};
}

MacroMessageDriver::MacroMessageDriver(std::shared_ptr<MacroMessageSlot> slot, WindowFactory make_window,
                                       std::function<QString()> content_font_family)
    : slot_(std::move(slot)), make_window_(std::move(make_window)),
      content_font_family_(std::move(content_font_family)) {}

MacroMessageDriver::~MacroMessageDriver() {
  slot_->watch(nullptr);
  close_shown();
}

void MacroMessageDriver::start() {
  // The destructor stops the calls under the slot's lock, and Qt drops a queued call to a deleted object.
  slot_->watch([this] { QMetaObject::invokeMethod(this, &MacroMessageDriver::refresh, Qt::QueuedConnection); });
  refresh();
}

void MacroMessageDriver::stop() {
  slot_->watch(nullptr);
  close_shown();
  slot_->close();
}

void MacroMessageDriver::answer(const Identity& identity, int button) {
  if (!shown_ || !(shown_->identity == identity)) return;
  (void)slot_->answer(identity.key, identity.sequence, message_answer_from_button(button));
}

void MacroMessageDriver::refresh() {
  const std::optional<PendingMacroMessage> pending = slot_->pending();
  if (shown_ && pending && shown_->identity == Identity{pending->key, pending->sequence}) return;
  close_shown();
  if (!pending) return;

  auto made = make_window_();
  if (!made) {
    slot_->close();
    return;
  }
  std::unique_ptr<MacroMessageWindow> window = std::move(*made);
  if (content_font_family_) window->set_content_font_family(content_font_family_());
  window->set_ok_cancel(pending->message.buttons == MessageButtons::OkCancel);
  window->set_title(QString::fromStdString(pending->message.title));
  window->set_text(QString::fromStdString(pending->message.text));
  const Identity identity{pending->key, pending->sequence};
  window->on_answered([this, identity](int button) { answer(identity, button); });
  window->on_close_requested([this, identity] { answer(identity, 1); });
  QPointer<QWindow> previous_focus = QGuiApplication::focusWindow();

  // The request may have ended while the window was built: then it gets a failure, not a window.
  const std::optional<PendingMacroMessage> still = slot_->pending();
  if (!still || !(Identity{still->key, still->sequence} == identity)) {
    (void)slot_->answer(identity.key, identity.sequence, kMessageWindowFailed);
    return;
  }
  QQuickWindow& shown = window->window();
  shown.show();
  shown.raise();
  shown.requestActivate();
  if (!shown.isVisible()) {
    (void)slot_->answer(identity.key, identity.sequence, kMessageWindowFailed);
    return;
  }
  window->focus_default_button();
  shown_ = Shown{identity, std::move(window), previous_focus};
}

void MacroMessageDriver::close_shown() {
  if (!shown_) return;
  Shown closing = std::move(*shown_);
  shown_.reset();
  closing.window->set_text({});
  closing.window->set_title({});
  closing.window->window().hide();
  if (closing.previous_focus && closing.previous_focus->isVisible()) closing.previous_focus->requestActivate();
}

}  // namespace rararodar
