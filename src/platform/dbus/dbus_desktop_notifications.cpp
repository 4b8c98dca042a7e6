#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "platform/desktop_notifications.h"

namespace rararodar {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
// A server the bus starts on demand needs a moment; one that never answers must not hold the notice back long.
constexpr int kAnswerWithinMs = 5000;
// The server's own display time.
constexpr int kServerDefaultExpiry = -1;

class SessionNotifications final : public DesktopNotifications {
 public:
  void notify(const std::string& summary, const std::string& body, std::function<void(bool)> done) override {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
      done(false);
      return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    call << QStringLiteral("Rararodar") << 0u << QStringLiteral("rararodar") << QString::fromStdString(summary)
         << QString::fromStdString(body) << QStringList() << QVariantMap() << kServerDefaultExpiry;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kAnswerWithinMs), &pending_);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [done = std::move(done)](QDBusPendingCallWatcher* finished) {
                       const QDBusPendingReply<uint> reply = *finished;
                       finished->deleteLater();
                       done(!reply.isError());
                     });
  }

 private:
  // Parent of the calls still waiting for their answer: they go with this object, and their `done` with them.
  QObject pending_;
};

}  // namespace

std::unique_ptr<DesktopNotifications> open_session_notifications() { return std::make_unique<SessionNotifications>(); }

}  // namespace rararodar
