// A notification server for the session bus named by DBUS_SESSION_BUS_ADDRESS: every Notify call is answered
// and its summary and body are appended to the file named by the one argument, one line each notice
// ("summary<TAB>body"). The file is made once the server holds its name, so a test waits for it.
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QStringList>

#include <cstdio>

namespace {

const QString kName = QStringLiteral("org.freedesktop.Notifications");

class NotificationServer final : public QDBusVirtualObject {
 public:
  explicit NotificationServer(QString log) : log_(std::move(log)) {}

  QString introspect(const QString&) const override { return {}; }

  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.interface() != kName) return false;
    const QString member = message.member();
    if (member == QStringLiteral("Notify") && message.arguments().size() == 8) {
      const QList<QVariant> arguments = message.arguments();
      QFile file(log_);
      if (file.open(QIODevice::Append)) {
        file.write((arguments[3].toString() + QChar('\t') + arguments[4].toString() + QChar('\n')).toUtf8());
      }
      return connection.send(message.createReply(QVariant::fromValue(++last_id_)));
    }
    if (member == QStringLiteral("GetCapabilities")) {
      return connection.send(message.createReply(QStringList{QStringLiteral("body")}));
    }
    if (member == QStringLiteral("GetServerInformation")) {
      return connection.send(message.createReply(
          QList<QVariant>{QStringLiteral("fake"), QStringLiteral("test"), QStringLiteral("1"), QStringLiteral("1.2")}));
    }
    return connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
  }

 private:
  QString log_;
  uint last_id_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  if (argc != 2) {
    std::fputs("usage: fake_notification_server LOG_FILE\n", stderr);
    return 2;
  }
  QDBusConnection bus = QDBusConnection::sessionBus();
  NotificationServer server(QString::fromLocal8Bit(argv[1]));
  if (!bus.isConnected() ||
      !bus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &server) ||
      !bus.registerService(kName)) {
    std::fputs("fake_notification_server: the session bus cannot be used\n", stderr);
    return 1;
  }
  QFile made(QString::fromLocal8Bit(argv[1]));
  if (!made.open(QIODevice::Append)) return 1;
  made.close();
  return QCoreApplication::exec();
}
