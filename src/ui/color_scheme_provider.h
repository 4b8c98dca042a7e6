#pragma once

#include <QColor>
#include <QObject>

#include <optional>

namespace rararodar {

enum class SystemColorScheme { unknown, light, dark };

// Where a window learns the desktop's colour scheme and accent colour. The palette asks it on demand
// and recolours when it signals a change.
class ColorSchemeProvider : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;
  virtual SystemColorScheme scheme() const = 0;
  virtual std::optional<QColor> accent() const = 0;

 signals:
  void changed();
};

// Reads the desktop's preference through what Qt's platform theme reports: a GTK_THEME that names a
// dark variant, else the lightness of the application palette's window colour against its text.
// Qt 6.4 reports no accent colour on Linux, so this provider has none.
class DesktopColorSchemeProvider final : public ColorSchemeProvider {
  Q_OBJECT

 public:
  explicit DesktopColorSchemeProvider(QObject* parent = nullptr);
  SystemColorScheme scheme() const override;
  std::optional<QColor> accent() const override { return std::nullopt; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A provider whose answers are set by hand: the test seam, and the fallback where no desktop exists.
class FixedColorSchemeProvider final : public ColorSchemeProvider {
  Q_OBJECT

 public:
  explicit FixedColorSchemeProvider(SystemColorScheme scheme = SystemColorScheme::unknown,
                                    std::optional<QColor> accent = std::nullopt, QObject* parent = nullptr)
      : ColorSchemeProvider(parent), scheme_(scheme), accent_(accent) {}

  SystemColorScheme scheme() const override { return scheme_; }
  std::optional<QColor> accent() const override { return accent_; }

  void set_scheme(SystemColorScheme scheme) {
    scheme_ = scheme;
    emit changed();
  }
  void set_accent(std::optional<QColor> accent) {
    accent_ = accent;
    emit changed();
  }

 private:
  SystemColorScheme scheme_;
  std::optional<QColor> accent_;
};

}  // namespace rararodar
