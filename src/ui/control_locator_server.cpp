/*
 * Accepts local-socket connections and answers each complete request line from the application's
 * current top-level windows. listen creates and starts the server; newConnection then drives
 * accept, which gives each socket its own read handler and has it deleted on disconnect.
 */
#include "ui/control_locator_server.h"

#include <QGuiApplication>
#include <QLocalSocket>

#include "ui/control_locator.h"

namespace rararodar {

ControlLocatorServer::ControlLocatorServer(QObject* parent) : QObject(parent), server_(this) {
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  connect(&server_, &QLocalServer::newConnection, this, &ControlLocatorServer::accept);
}

std::expected<ControlLocatorServer*, QString> ControlLocatorServer::listen(const QString& path, QObject* parent) {
  auto* locator = new ControlLocatorServer(parent);
  // The access option set in the constructor has to precede this call, since it applies when the
  // socket is created.
  if (!locator->server_.listen(path)) {
    QString error = locator->server_.errorString();
    delete locator;
    return std::unexpected(error);
  }
  return locator;
}

void ControlLocatorServer::accept() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QLocalSocket::readyRead, socket, [socket] {
      while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(kMaxRequestBytes);
        if (!line.endsWith('\n')) return socket->abort();
        socket->write(answer_control_request(QGuiApplication::topLevelWindows(), line));
      }
      // With 512 bytes waiting and no newline among them, the finished line would be at least 513
      // bytes, over the limit.
      if (socket->bytesAvailable() >= kMaxRequestBytes) socket->abort();
    });
  }
}

}  // namespace rararodar
