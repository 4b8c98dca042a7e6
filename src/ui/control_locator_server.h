#pragma once

#include <QLocalServer>
#include <QString>

#include <expected>

namespace rararodar {

// A socket at a path the test names, answering "where is this objectName" for test automation; each request
// is one line with the name, each answer one line of JSON (see answer_control_request). Lives on the UI
// thread and looks at the application's windows when asked.
class ControlLocatorServer final : public QObject {
  Q_OBJECT

 public:
  // A request line longer than this, its newline included, closes the connection.
  static constexpr qint64 kMaxRequestBytes = 512;

  [[nodiscard]] static std::expected<ControlLocatorServer*, QString> listen(const QString& path, QObject* parent);

 private:
  explicit ControlLocatorServer(QObject* parent);
  void accept();

  QLocalServer server_;
};

}  // namespace rararodar
