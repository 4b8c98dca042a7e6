#pragma once

#include <QQmlEngine>
#include <QQuickWindow>
#include <QString>
#include <QUrl>

#include <expected>
#include <memory>

#include "ui/color_scheme_provider.h"

namespace rararodar {

// Builds a top-level QML window hidden, with a palette record of its own (owned by the window) as its
// required `ui_palette`; the QML errors come back as text.
[[nodiscard]] std::expected<std::unique_ptr<QQuickWindow>, QString> load_window_with_palette(
    QQmlEngine& engine, ColorSchemeProvider& provider, const QUrl& source);

}  // namespace rararodar
