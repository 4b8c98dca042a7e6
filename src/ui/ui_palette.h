/*
 * Exposes a colour scheme and the colours derived from it as bindable QML properties. Values flow
 * one way: the provider's scheme or a written override gives palette_color_scheme, that gives
 * palette_dark, and the dark flag selects the colour for a role. The getters compute their value
 * on each call and cache nothing, so one palette_changed signal can serve all the properties. The
 * signal fires when the provider reports a change or a different scheme is written.
 */
#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QtQmlIntegration/qqmlintegration.h>

#include "ui/color_scheme_provider.h"
#include "ui/palette_colors.h"

namespace rararodar {

// The palette record of one top-level window: the colour scheme, the dark flag and the colours the
// program's own components read. palette_color_scheme follows the system (1 dark, 2 light, 0 when the
// system does not say) until something writes it; from then on it keeps the written value, and 0 means
// "follow the system" again. Every colour but the accent is a role of the palette table.
class UiPalette final : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the window loader")
  Q_PROPERTY(int palette_color_scheme READ palette_color_scheme WRITE set_palette_color_scheme NOTIFY palette_changed)
  Q_PROPERTY(bool palette_dark READ palette_dark NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_accent READ palette_accent NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_window READ palette_window NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_surface READ palette_surface NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_inset READ palette_inset NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_control_fill READ palette_control_fill NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_button READ palette_button NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_button_hover READ palette_button_hover NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_button_pressed READ palette_button_pressed NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_border READ palette_border NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_subtle_border READ palette_subtle_border NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_frame READ palette_frame NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_outline READ palette_outline NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_text READ palette_text NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_muted_text READ palette_muted_text NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_disabled_text READ palette_disabled_text NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_disabled_fill READ palette_disabled_fill NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_accent_foreground READ palette_accent_foreground NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_mark READ palette_mark NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_danger READ palette_danger NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_error READ palette_error NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_success READ palette_success NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_warning READ palette_warning NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_warning_surface READ palette_warning_surface NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_info READ palette_info NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_backdrop READ palette_backdrop NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_editor_field READ palette_editor_field NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_editor_text READ palette_editor_text NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_editor_border READ palette_editor_border NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_editor_focus READ palette_editor_focus NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_editor_placeholder READ palette_editor_placeholder NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_syntax_string READ palette_syntax_string NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_syntax_number READ palette_syntax_number NOTIFY palette_changed)
  Q_PROPERTY(QColor palette_syntax_keyword READ palette_syntax_keyword NOTIFY palette_changed)

 public:
  // Connects the provider's changed signal straight to palette_changed, so bindings re-read their
  // values without a slot in between. The provider is not taken into ownership here;
  // make_fallback_palette arranges that itself by making it a child.
  explicit UiPalette(ColorSchemeProvider& provider, QObject* parent = nullptr);

  // A written value is returned as it stands, 0 included. Before any write the system scheme is
  // mapped, so a dark system gives 1 and a light one gives 2.
  int palette_color_scheme() const;
  // Writing the value already written does nothing, which spares the bindings a needless update.
  // The value is stored without a range check.
  void set_palette_color_scheme(int scheme);
  // Decides by number first: 1 is dark and any other non-zero scheme is light. With 0 it asks the
  // system directly, so on a dark system a written 0 gives a dark palette although
  // palette_color_scheme still reports 0.
  bool palette_dark() const;
  // Starts from the default accent for the current dark flag and adapts it to the provider's
  // accent. Without a provider std::nullopt is passed instead.
  QColor palette_accent() const;
  // The shared lookup behind the getters below. With scheme 1 written,
  // role_color(PaletteRole::text) asks the table for the dark text colour; with 2, for the light
  // one.
  QColor role_color(PaletteRole role) const;
  // Each of these getters names one role and leaves the choice between dark and light to
  // role_color. A new colour therefore needs a PaletteRole value, a getter here and a Q_PROPERTY
  // line above, with palette_changed as its notifier, or bindings would keep the old colour after
  // a scheme change.
  QColor palette_window() const { return role_color(PaletteRole::window); }
  QColor palette_surface() const { return role_color(PaletteRole::surface); }
  QColor palette_inset() const { return role_color(PaletteRole::inset); }
  QColor palette_control_fill() const { return role_color(PaletteRole::control_fill); }
  QColor palette_button() const { return role_color(PaletteRole::button); }
  QColor palette_button_hover() const { return role_color(PaletteRole::button_hover); }
  QColor palette_button_pressed() const { return role_color(PaletteRole::button_pressed); }
  QColor palette_border() const { return role_color(PaletteRole::border); }
  QColor palette_subtle_border() const { return role_color(PaletteRole::subtle_border); }
  QColor palette_frame() const { return role_color(PaletteRole::frame); }
  QColor palette_outline() const { return role_color(PaletteRole::outline); }
  QColor palette_text() const { return role_color(PaletteRole::text); }
  QColor palette_muted_text() const { return role_color(PaletteRole::muted_text); }
  QColor palette_disabled_text() const { return role_color(PaletteRole::disabled_text); }
  QColor palette_disabled_fill() const { return role_color(PaletteRole::disabled_fill); }
  QColor palette_accent_foreground() const { return role_color(PaletteRole::accent_foreground); }
  QColor palette_mark() const { return role_color(PaletteRole::mark); }
  QColor palette_danger() const { return role_color(PaletteRole::danger); }
  QColor palette_error() const { return role_color(PaletteRole::error); }
  QColor palette_success() const { return role_color(PaletteRole::success); }
  QColor palette_warning() const { return role_color(PaletteRole::warning); }
  QColor palette_warning_surface() const { return role_color(PaletteRole::warning_surface); }
  QColor palette_info() const { return role_color(PaletteRole::info); }
  QColor palette_backdrop() const { return role_color(PaletteRole::backdrop); }
  QColor palette_editor_field() const { return role_color(PaletteRole::editor_field); }
  QColor palette_editor_text() const { return role_color(PaletteRole::editor_text); }
  QColor palette_editor_border() const { return role_color(PaletteRole::editor_border); }
  QColor palette_editor_focus() const { return role_color(PaletteRole::editor_focus); }
  QColor palette_editor_placeholder() const { return role_color(PaletteRole::editor_placeholder); }
  QColor palette_syntax_string() const { return role_color(PaletteRole::syntax_string); }
  QColor palette_syntax_number() const { return role_color(PaletteRole::syntax_number); }
  QColor palette_syntax_keyword() const { return role_color(PaletteRole::syntax_keyword); }

 signals:
  // Carries no value, so a listener reads back what it needs. It can fire without a visible
  // difference: writing 2 over a light system changes the stored state but not the dark flag.
  void palette_changed();

 private:
  // Reports unknown once the provider is gone, which makes an unwritten palette light.
  SystemColorScheme system_scheme() const;

  // A QPointer turns null when the provider is destroyed, so a palette that outlives it falls back
  // to an unknown scheme and no system accent instead of following a dangling pointer.
  QPointer<ColorSchemeProvider> provider_;
  // Kept apart from written_scheme_ because 0 is a valid written value and could not also mean
  // "not written". No method sets it back to false.
  bool scheme_written_ = false;
  // Has meaning only while scheme_written_ is true; until then the getter does not look at it.
  int written_scheme_ = 0;
};

// The record components read while they are not yet in a window that has one: the light scheme with the
// default accent.
UiPalette* make_fallback_palette(QObject* parent = nullptr);

}  // namespace rararodar
