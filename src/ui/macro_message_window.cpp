#include "ui/macro_message_window.h"

#include <QMetaObject>

#include "common/try.h"
#include "ui/palette_window_loader.h"

namespace rararodar {

namespace {

// Relays the window's QML signals to the C++ handlers.
class MessageWindowRelay : public QObject {
  Q_OBJECT
 public:
  MessageWindowRelay(QObject* parent, std::function<void(int)>* answered, std::function<void()>* close_requested)
      : QObject(parent), answered_(answered), close_requested_(close_requested) {}

 public slots:
  void relay_answer(int answer) {
    if (*answered_) (*answered_)(answer);
  }
  void relay_close() {
    if (*close_requested_) (*close_requested_)();
  }

 private:
  std::function<void(int)>* answered_;
  std::function<void()>* close_requested_;
};

}  // namespace

MacroMessageWindow::MacroMessageWindow(std::unique_ptr<QQuickWindow> window) : window_(std::move(window)) {
  auto* relay = new MessageWindowRelay(window_.get(), &answered_, &close_requested_);
  QObject::connect(window_.get(), SIGNAL(macro_message_answered(int)), relay, SLOT(relay_answer(int)));
  QObject::connect(window_.get(), SIGNAL(close_requested()), relay, SLOT(relay_close()));
}

MacroMessageWindow::~MacroMessageWindow() {
  // The relay points at the handlers, which go with this object: cut it off first.
  QObject::disconnect(window_.get(), nullptr, nullptr, nullptr);
  window_->hide();
}

void MacroMessageWindow::set_title(const QString& title) { window_->setProperty("macro_message_title", title); }
void MacroMessageWindow::set_text(const QString& text) { window_->setProperty("macro_message_text", text); }
void MacroMessageWindow::set_ok_cancel(bool ok_cancel) { window_->setProperty("macro_message_ok_cancel", ok_cancel); }
void MacroMessageWindow::set_content_font_family(const QString& family) {
  window_->setProperty("content_font_family", family);
}
void MacroMessageWindow::focus_default_button() {
  QMetaObject::invokeMethod(window_.get(), "focus_default_button");
}
void MacroMessageWindow::on_answered(std::function<void(int)> handler) { answered_ = std::move(handler); }
void MacroMessageWindow::on_close_requested(std::function<void()> handler) {
  close_requested_ = std::move(handler);
}

std::expected<std::unique_ptr<MacroMessageWindow>, QString> load_macro_message_window(QQmlEngine& engine,
                                                                                      ColorSchemeProvider& provider) {
  auto window = RARARODAR_TRY(
      load_window_with_palette(engine, provider, QUrl(QStringLiteral("qrc:/ui/macro/MacroMessageWindow.qml"))));
  return std::make_unique<MacroMessageWindow>(std::move(window));
}

}  // namespace rararodar

#include "macro_message_window.moc"
