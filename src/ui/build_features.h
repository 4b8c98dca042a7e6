#pragma once

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace rararodar {

// What this build compiled in, for QML to ask. The controls for test automation exist only in the
// build that the tests use; the program that scripts/run builds has none, whatever its environment.
class BuildFeatures final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
  Q_PROPERTY(bool test_controls READ test_controls CONSTANT)

 public:
  using QObject::QObject;
#ifdef RARARODAR_TEST_CONTROLS
  bool test_controls() const { return true; }
#else
  bool test_controls() const { return false; }
#endif
};

}  // namespace rararodar
