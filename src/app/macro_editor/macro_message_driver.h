#pragma once

// Keeps one message window in step with the macro message slot on the UI thread: a new pending request
// gets a fresh window, raised and activated so the waiting macro is seen; the window's answer goes back
// to the slot; a request that is no longer pending loses its window, and the window that had the focus
// before gets it back when it belongs to this program.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWindow>

#include <expected>
#include <functional>
#include <memory>
#include <optional>

#include "macro/host/macro_interaction.h"
#include "ui/macro_message_window.h"

namespace rararodar {

// The window's button number as an answer: 0 OK, 1 cancel, anything else stops the macro.
MacroMessageAnswer message_answer_from_button(int button);
// What a request gets when its window could not be shown.
inline constexpr MacroMessageAnswer kMessageWindowFailed{true, 3};

class MacroMessageDriver : public QObject {
  Q_OBJECT

 public:
  using WindowFactory = std::function<std::expected<std::unique_ptr<MacroMessageWindow>, QString>()>;

  MacroMessageDriver(std::shared_ptr<MacroMessageSlot> slot, WindowFactory make_window,
                     std::function<QString()> content_font_family);
  ~MacroMessageDriver() override;

  // Follows the slot's changes until stop().
  void start();
  // One refresh; every change of the slot queues one, tests call it directly.
  void refresh();
  // Teardown with the UI: the timer stops, a shown window closes and the slot closes for good.
  void stop();

  MacroMessageWindow* shown_window() const { return shown_ ? shown_->window.get() : nullptr; }

 private:
  // A request is its key and the sequence number the slot gave it.
  struct Identity {
    MacroMessageKey key;
    uint64_t sequence = 0;
    bool operator==(const Identity&) const = default;
  };
  struct Shown {
    Identity identity;
    std::unique_ptr<MacroMessageWindow> window;
    QPointer<QWindow> previous_focus;
  };

  void close_shown();
  void answer(const Identity& identity, int button);

  std::shared_ptr<MacroMessageSlot> slot_;
  WindowFactory make_window_;
  std::function<QString()> content_font_family_;
  std::optional<Shown> shown_;
};

}  // namespace rararodar
