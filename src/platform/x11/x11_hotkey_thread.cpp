/*
 * Joins a connection, an event loop and the key grabs into one object that is also the loop's
 * event handler. A press travels from the loop through handle_event and pressed_id to the
 * receiver, on the loop thread. grabs_ and receiver_ have no lock, so while the loop runs, callers
 * must open, close and use them from tasks given to post.
 */
#include "platform/x11/x11_hotkey_thread.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_global_hotkeys.h"

#include <atomic>

namespace rararodar {

namespace {

class X11HotkeyThread final : public HotkeyThread, private X11EventHandler {
 public:
  // The loop only stores the references here; no callback can arrive before start, when the object
  // is complete.
  explicit X11HotkeyThread(std::unique_ptr<X11Connection> connection)
      : connection_(std::move(connection)), loop_(*connection_, *this) {}

  ~X11HotkeyThread() override {
    loop_.stop();
    // The thread is gone: nothing else uses the connection now.
    receiver_ = nullptr;
    // The destructor of the grabs still sends ungrab requests, so they must go while connection_
    // is alive.
    grabs_.reset();
  }

  bool start(std::string thread_name) { return loop_.start(std::move(thread_name)); }

  bool post(std::function<void()> task) override { return loop_.post(std::move(task)); }

  SuspendableHotkeys& open_grabs() override {
    // A second call returns the existing object, with its grabs intact.
    if (!grabs_) grabs_ = std::make_unique<X11GlobalHotkeys>(connection_->raw(), connection_->root());
    return *grabs_;
  }
  SuspendableHotkeys* grabs() override { return grabs_.get(); }
  void close_grabs() override { grabs_.reset(); }
  void receive_presses(PressReceiver receiver) override { receiver_ = std::move(receiver); }

  void stop() override { loop_.stop(); }
  bool connection_lost() const override { return connection_lost_; }

 private:
  void handle_event(const xcb_generic_event_t& event) override {
    if (!grabs_ || !receiver_) return;
    if (const auto id = grabs_->pressed_id(event)) receiver_(*id);
  }
  // With no deadline the loop sleeps until an event or a posted task arrives.
  std::optional<X11Clock::time_point> next_deadline() override { return std::nullopt; }
  void handle_deadlines(X11Clock::time_point) override {}
  void handle_connection_lost() override { connection_lost_ = true; }

  std::unique_ptr<X11Connection> connection_;
  // Loop thread only.
  std::unique_ptr<X11GlobalHotkeys> grabs_;
  PressReceiver receiver_;
  // Written on the loop thread while connection_lost may be asked from another one.
  std::atomic<bool> connection_lost_{false};
  // Last: the thread stops before anything it uses goes away.
  X11EventLoop loop_;
};

}  // namespace

std::unique_ptr<HotkeyThread> start_x11_hotkey_thread(const std::string& display_name, std::string thread_name) {
  auto connection = X11Connection::open(display_name);
  if (!connection) return nullptr;
  auto thread = std::make_unique<X11HotkeyThread>(std::move(*connection));
  // On failure the object is destroyed here; its stop returns at once because no thread was
  // started.
  if (!thread->start(std::move(thread_name))) return nullptr;
  return thread;
}

}  // namespace rararodar
