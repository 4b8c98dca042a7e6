#pragma once

// The program's only source of clipboard-change events: a thread with a message queue of its own (the
// listener "window") that registers as a clipboard update listener and passes the sequence number of every
// change over an unbounded channel to the capture thread.

#include "platform/clipboard_update_source.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace rararodar {

inline constexpr std::uint32_t CLIPBOARD_LISTENER_STOP_MESSAGE = 0x804C;
inline constexpr std::uint32_t CLIPBOARD_UPDATE_MESSAGE = 0x031D;
inline constexpr std::chrono::seconds clipboard_listener_start_wait{5};
inline constexpr std::chrono::seconds clipboard_listener_stop_wait{5};
inline constexpr std::string_view clipboard_listener_thread_name = "rararodar-clipboard-listener";
inline constexpr std::string_view clipboard_listener_window_class = "RararodarClipboardListener";

enum class ClipboardListenerError : std::uint8_t {
  WorkerSpawn = 0,
  ClassRegistration = 1,
  WindowCreation = 2,
  ListenerRegistration = 3,
  MessageLoop = 4,
};

// The text the window-start closure shows for each code.
const char* clipboard_listener_error_message(ClipboardListenerError error);

struct ClipboardListenerStopReport {
  bool stop_message_posted = false;
  bool format_listener_removed = false;
  bool window_destroyed = false;
  bool thread_joined = false;
  bool message_loop_ended_cleanly = false;
  friend bool operator==(const ClipboardListenerStopReport&, const ClipboardListenerStopReport&) = default;
};

// The receiving end of the unbounded channel of sequence numbers.
class ClipboardSequenceReceiver {
 public:
  enum class Empty : std::uint8_t { TimedOut, Disconnected };

  // The next number, waiting at most `timeout`; Disconnected once the sender is gone and nothing is left.
  [[nodiscard]] std::expected<std::uint32_t, Empty> receive_for(std::chrono::milliseconds timeout);

  struct Channel;
  // Ends a receive_until_woken() from any thread, now and for every later call.
  class Wake {
   public:
    explicit Wake(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}
    void wake() const;

   private:
    std::shared_ptr<Channel> channel_;
  };
  [[nodiscard]] Wake wake_handle() const { return Wake(channel_); }
  // The next number, with no time limit, also after the sender is gone; nothing once woken.
  [[nodiscard]] std::optional<std::uint32_t> receive_until_woken();

  explicit ClipboardSequenceReceiver(std::shared_ptr<Channel> channel);
  ClipboardSequenceReceiver(ClipboardSequenceReceiver&&) noexcept = default;
  ClipboardSequenceReceiver& operator=(ClipboardSequenceReceiver&&) noexcept = default;
  ~ClipboardSequenceReceiver();

 private:
  std::shared_ptr<Channel> channel_;
};

class ClipboardListenerWindow;
struct ClipboardListenerReports;

// A running listener, owned by the capture service. Released listeners are stopped first.
class ClipboardListener {
 public:
  ClipboardListener(ClipboardListener&&) noexcept;
  ClipboardListener& operator=(ClipboardListener&&) = delete;
  ~ClipboardListener();

  // The capture thread takes the receiver before it starts; it can be taken once.
  std::optional<ClipboardSequenceReceiver> take_sequence_receiver();

 private:
  friend std::expected<ClipboardListener, ClipboardListenerError> start_clipboard_listener(
      ClipboardUpdateSource&, std::chrono::milliseconds);
  friend ClipboardListenerStopReport stop_clipboard_listener(ClipboardListener&, std::chrono::milliseconds);
  friend void drop_clipboard_listener(ClipboardListener&);
  ClipboardListener() = default;

  ClipboardUpdateSource* source_ = nullptr;
  std::shared_ptr<ClipboardListenerReports> reports_;
  std::shared_ptr<ClipboardListenerWindow> window_;
  std::unique_ptr<std::thread> thread_;
  std::optional<ClipboardSequenceReceiver> sequence_receiver_;
};

// Starts the listener thread and waits at most `start_wait` for its start report.
[[nodiscard]] std::expected<ClipboardListener, ClipboardListenerError> start_clipboard_listener(
    ClipboardUpdateSource& source, std::chrono::milliseconds start_wait = clipboard_listener_start_wait);

// Has the source report what it has not reported yet, then posts the stop message: every change made before
// the call is handed on before the thread stops. Waits at most `stop_wait` for the stop report and joins the
// thread when it cleaned up.
ClipboardListenerStopReport stop_clipboard_listener(
    ClipboardListener& listener, std::chrono::milliseconds stop_wait = clipboard_listener_stop_wait);

// Stops the listener once, detaches a thread that could not be joined and releases the receivers.
void drop_clipboard_listener(ClipboardListener& listener);

}  // namespace rararodar
