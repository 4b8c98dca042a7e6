#pragma once

// Keeps one message window in step with the macro message slot on the UI thread: a new pending request
// gets a fresh window, raised and activated so the waiting macro is seen; the window's answer goes back
// to the slot; a request that is no longer pending loses its window, and the window that had the focus
// before gets it back when it belongs to this program.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWindow>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "macro/macro_message_slot.h"
#include "ui/macro_message_window.h"

namespace rararodar {

class MacroMessageDriver : public QObject {
  Q_OBJECT

 public:
  using WindowFactory = std::function<std::expected<std::unique_ptr<MacroMessageWindow>, QString>()>;

  MacroMessageDriver(std::shared_ptr<MacroMessageSlot> slot, WindowFactory make_window,
                     std::function<QString()> content_font_family);
  ~MacroMessageDriver() override;

  // Polls the slot every 10 ms until stop().
  void start();
  // One refresh; the timer calls it, tests call it directly.
  void refresh();
  // Teardown with the UI: the timer stops, a shown window closes and the slot closes for good.
  void stop();

  MacroMessageWindow* shown_window() const { return shown_ ? shown_->window.get() : nullptr; }

 private:
  struct Shown {
    MessageIdentity identity;
    std::unique_ptr<MacroMessageWindow> window;
    QPointer<QWindow> previous_focus;
  };

  void close_shown();
  void answer(const MessageIdentity& identity, int button);

  std::shared_ptr<MacroMessageSlot> slot_;
  WindowFactory make_window_;
  std::function<QString()> content_font_family_;
  QTimer timer_;
  std::optional<Shown> shown_;
};

}  // namespace rararodar
