#pragma once

#include <QColor>
#include <QString>

namespace rararodar {

// Sizes of the settings page that depend on its width. W is the page's visible width: the page area
// less 12 px on each side.
struct SettingsColumn {
  double x = 0;           // centres the column once the page is wider than it
  double width = 0;       // every card is this wide
  double inner_width = 0; // rows, help texts and error lines inside a card
};

inline constexpr double settings_column_max_width = 800;
inline constexpr double settings_card_padding = 16;

double settings_page_width(double page_area_width);
SettingsColumn settings_column(double page_width);

// The viewport's new content offset (0 at the top, positive downwards) that brings `target_top` (measured
// from the top of the visible area) to the top edge, stopping where the content ends.
double settings_jump_offset(double content_offset, double target_top, double visible_height, double content_height);

// The content offset that brings the focused control (its top measured from the top of the visible area,
// and its height) wholly into view with `margin` around it, moving as little as it can: unchanged while it
// is already in view; a control taller than the area shows its top.
double settings_reveal_offset(double content_offset, double target_top, double target_height, double visible_height,
                              double content_height, double margin);

// The panel under the font field: at most six 32 px rows visible, a 24 px count line above them.
struct FontCandidatePanel {
  double width = 0;
  double height = 0;
  double count_width = 0;
  double list_width = 0;
  double list_height = 0;
};

inline constexpr double font_candidate_row_height = 32;
inline constexpr int font_candidate_visible_rows = 6;

FontCandidatePanel font_candidate_panel(double page_width, int candidates);
// Content offset that keeps the highlighted row k on screen as the last visible row once k passes it.
double font_candidate_scroll_for(int highlighted);
QString font_candidate_count_text(int candidates);

// Lists of the AI and macro card: every row shows; the approval list stops growing at 230 px.
double settings_row_list_height(int rows);
double settings_approval_list_height(int rows);

// The page's own colours, one table for both schemes. `dark` is the effective scheme, so the system theme
// on a dark desktop gets the dark colours too.
struct SettingsColors {
  QColor status_text;
  QColor card_background;
  QColor card_border;
  QColor help_text;
  QColor error_text;
  QColor dialog_backdrop;
};

SettingsColors settings_colors(bool dark);

// An option button's look for one state (rules in the order disabled, pressed, hover, checked, normal).
enum class OptionButtonState { normal = 0, disabled = 1, pressed = 2, hover = 3, checked = 4 };

struct OptionButtonInput {
  bool enabled = true;
  bool pressed = false;
  bool hovered = false;
  bool checked = false;
  bool selected = false;
  bool dark = false;
  QColor accent;
};

struct OptionButtonColors {
  OptionButtonState state = OptionButtonState::normal;
  QColor background;
  QColor label;
  QColor border;
};

OptionButtonColors option_button_colors(const OptionButtonInput& input);

// The two border brushes, reduced to one colour each: their dominant stop.
QColor accent_border_color(bool dark);
QColor control_border_color(bool dark);

}  // namespace rararodar
