#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include "ui/color_scheme_provider.h"

namespace rararodar {

// The palette record of one top-level window: the colour scheme, the dark flag and the colours the
// program's own components read. palette_color_scheme follows the system (1 dark, 2 light, 0 when the
// system does not say) until something writes it; from then on it keeps the written value, and 0 means
// "follow the system" again.
class UiPalette final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the window loader")
  Q_PROPERTY(int palette_color_scheme READ palette_color_scheme WRITE set_palette_color_scheme NOTIFY palette_changed)
  Q_PROPERTY(bool palette_dark READ palette_dark NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_accent READ palette_accent NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_accent_foreground READ palette_accent_foreground NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_text READ palette_text NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_surface READ palette_surface NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_border READ palette_border NOTIFY palette_changed)

 public:
  explicit UiPalette(ColorSchemeProvider& provider, QObject* parent = nullptr);

  int palette_color_scheme() const;
  void set_palette_color_scheme(int scheme);
  bool palette_dark() const;
  QColor palette_accent() const;
  QColor palette_accent_foreground() const;
  QColor palette_text() const;
  QColor palette_surface() const;
  QColor palette_border() const;

 signals:
  void palette_changed();

 private:
  SystemColorScheme system_scheme() const;

  QPointer<ColorSchemeProvider> provider_;
  bool scheme_written_ = false;
  int written_scheme_ = 0;
};

}  // namespace rararodar
