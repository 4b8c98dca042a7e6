#include "ui/test_control_endpoint.h"

#include <QEvent>
#include <QTimer>

#include <cstdio>
#include <cstdlib>

#include "ui/control_locator.h"
#include "ui/control_locator_server.h"

namespace rararodar {
namespace {

// Counts on the window's kLetGoCountProperty each hide that outlasted the let-go. Its timer is due after the
// let-go's own (a coarse timer may fire up to a twentieth late), and timers fire in the order they are due: a
// count seen means the let-go has run.
class LetGoCounter final : public QObject {
 public:
  LetGoCounter(QQuickWindow& window, std::chrono::milliseconds delay) : QObject(&window), window_(window) {
    timer_.setSingleShot(true);
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(delay + delay / 10 + std::chrono::milliseconds(50));
    connect(&timer_, &QTimer::timeout, this, [this] {
      window_.setProperty(kLetGoCountProperty, window_.property(kLetGoCountProperty).toInt() + 1);
    });
    window.installEventFilter(this);
  }

  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == &window_ && event->type() == QEvent::Show) timer_.stop();
    if (watched == &window_ && event->type() == QEvent::Hide) timer_.start();
    return false;
  }

 private:
  QQuickWindow& window_;
  QTimer timer_;
};

}  // namespace

void start_test_control_endpoint(QObject& owner) {
  const char* path = std::getenv("RARARODAR_TEST_CONTROL_SOCKET");
  if (path == nullptr || *path == '\0') return;
  if (auto listening = ControlLocatorServer::listen(QString::fromLocal8Bit(path), &owner); !listening) {
    std::fprintf(stderr, "rararodar: the test control socket could not listen: %s\n",
                 listening.error().toLocal8Bit().constData());
  }
}

std::chrono::milliseconds let_go_delay(std::chrono::milliseconds standard) {
  const char* value = std::getenv("RARARODAR_TEST_LET_GO_MS");
  if (value == nullptr || *value == '\0') return standard;
  char* end = nullptr;
  const long milliseconds = std::strtol(value, &end, 10);
  return *end == '\0' && milliseconds > 0 ? std::chrono::milliseconds(milliseconds) : standard;
}

void count_let_goes(QQuickWindow& window, std::chrono::milliseconds delay) { new LetGoCounter(window, delay); }

}  // namespace rararodar
