#include "ui/color_scheme_provider.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QPalette>

namespace rararodar {

DesktopColorSchemeProvider::DesktopColorSchemeProvider(QObject* parent) : ColorSchemeProvider(parent) {
  if (QCoreApplication::instance() != nullptr) QCoreApplication::instance()->installEventFilter(this);
}

SystemColorScheme DesktopColorSchemeProvider::scheme() const {
  const QByteArray gtk_theme = qgetenv("GTK_THEME");
  if (gtk_theme.toLower().endsWith(":dark")) return SystemColorScheme::dark;
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return SystemColorScheme::unknown;
  const QPalette palette = QGuiApplication::palette();
  const int window_lightness = palette.color(QPalette::Window).lightness();
  const int text_lightness = palette.color(QPalette::WindowText).lightness();
  return window_lightness < text_lightness ? SystemColorScheme::dark : SystemColorScheme::light;
}

bool DesktopColorSchemeProvider::eventFilter(QObject* watched, QEvent* event) {
  if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange) {
    emit changed();
  }
  return false;
}

}  // namespace rararodar
