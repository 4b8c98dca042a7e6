#include "runtime/ui_thread_dispatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

namespace rararodar {
namespace {

struct UiThreadRegistry {
  std::vector<UiClosure> hooks;
  std::map<std::string_view, std::unique_ptr<QTimer>> timers;
  bool closed = false;
  bool borrowed = false;
};

thread_local UiThreadRegistry registry;

[[noreturn]] void registry_fault(const char* what) {
  std::fprintf(stderr, "UI thread registry: %s\n", what);
  std::abort();
}

// Every operation holds the registry for its whole duration and runs no action while holding it.
class Borrow {
 public:
  Borrow() {
    if (registry.borrowed) registry_fault("nested use");
    registry.borrowed = true;
  }
  ~Borrow() { registry.borrowed = false; }
  Borrow(const Borrow&) = delete;
  Borrow& operator=(const Borrow&) = delete;
  UiThreadRegistry* operator->() const { return &registry; }
};

// A timer may be discarded from inside its own action: stop it now, delete it once its signal returned.
void discard(std::unique_ptr<QTimer> timer) {
  if (!timer) return;
  timer->stop();
  QObject::disconnect(timer.get(), nullptr, nullptr, nullptr);
  timer.release()->deleteLater();
}

void discard_all(std::map<std::string_view, std::unique_ptr<QTimer>>& timers) {
  for (auto& [name, timer] : timers) discard(std::move(timer));
  timers.clear();
}

}  // namespace

bool post_to_ui_thread(UiClosure closure) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return false;
  auto shared = std::make_shared<UiClosure>(std::move(closure));
  return QMetaObject::invokeMethod(
      app, [shared] { (*shared)(); }, Qt::QueuedConnection);
}

void start_named_timer(std::string_view name, std::chrono::milliseconds delay, UiClosure action) {
  std::unique_ptr<QTimer> replaced;
  {
    Borrow reg;
    if (reg->closed) return;  // the action is dropped unrun
    auto timer = std::make_unique<QTimer>();
    timer->setSingleShot(true);
    auto slot = std::make_shared<UiClosure>(std::move(action));
    QObject::connect(timer.get(), &QTimer::timeout, [slot] {
      // Take-once: the action runs at most once.
      UiClosure taken = std::move(*slot);
      *slot = nullptr;
      if (taken) taken();
    });
    timer->start(delay);
    auto [it, inserted] = reg->timers.try_emplace(name);
    replaced = std::move(it->second);
    it->second = std::move(timer);
  }
  discard(std::move(replaced));  // only the later request's action runs
}

void restart_named_ui_timer(std::string_view name, std::chrono::milliseconds delay, UiClosure action) {
  cancel_named_timer(name);
  start_named_timer(name, delay, std::move(action));
}

void cancel_named_timer(std::string_view name) {
  std::unique_ptr<QTimer> removed;
  Borrow reg;
  auto it = reg->timers.find(name);
  if (it == reg->timers.end()) return;
  removed = std::move(it->second);
  reg->timers.erase(it);
  discard(std::move(removed));
}

bool has_named_timer(std::string_view name) {
  Borrow reg;
  return reg->timers.contains(name);
}

void register_deferred_hook(UiClosure hook) {
  Borrow reg;
  reg->hooks.push_back(std::move(hook));
}

void flush_deferred_hooks() {
  std::vector<UiClosure> hooks;
  std::map<std::string_view, std::unique_ptr<QTimer>> timers;
  {
    Borrow reg;
    reg->closed = true;
    hooks = std::move(reg->hooks);
    timers = std::move(reg->timers);
    reg->hooks.clear();
    reg->timers.clear();
  }
  discard_all(timers);  // none of them fires afterwards
  for (auto& hook : hooks) hook();
}

void reset_ui_thread_registry() {
  std::vector<UiClosure> hooks;
  std::map<std::string_view, std::unique_ptr<QTimer>> timers;
  {
    Borrow reg;
    hooks = std::move(reg->hooks);
    timers = std::move(reg->timers);
    reg->hooks.clear();
    reg->timers.clear();
    reg->closed = false;
  }
  discard_all(timers);
}

}  // namespace rararodar
