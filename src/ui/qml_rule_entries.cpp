/*
 * Carries QML calls over to the UI rule functions of this namespace and carries their answers back
 * in types QML can read. Each method unpacks its arguments, calls a single rule function and packs
 * a struct result into a map, point or rectangle; plain results pass straight through. The
 * exception is row_subject, which searches a model itself. The entries hold no state of their own,
 * so calls may come in any order, and models are read afresh each time. Map keys and action names
 * are plain strings, so renaming one here breaks its QML reader without a compile error.
 */
#include "ui/qml_rule_entries.h"

#include <QPointF>

#include "ui/hotkey_recording.h"
#include "ui/list_geometry.h"
#include "ui/main_window_key_layer.h"
#include "ui/main_window_reaction_rules.h"
#include "ui/navigation_rules.h"

namespace rararodar {
namespace {

// Spells each enumerator exactly as in C++, since QML receives the decision as text. The switch
// has no default, which lets a compiler with switch warnings on report an enumerator added without
// a name. A value outside the cases ends as an empty string.
QString action_name(MainWindowKeyAction action) {
  switch (action) {
    case MainWindowKeyAction::swallow: return QStringLiteral("swallow");
    case MainWindowKeyAction::close_shortcut_help: return QStringLiteral("close_shortcut_help");
    case MainWindowKeyAction::close_palette: return QStringLiteral("close_palette");
    case MainWindowKeyAction::select_palette_row: return QStringLiteral("select_palette_row");
    case MainWindowKeyAction::execute_palette_command: return QStringLiteral("execute_palette_command");
    case MainWindowKeyAction::close_macro_approval: return QStringLiteral("close_macro_approval");
    case MainWindowKeyAction::dismiss_ai_consent: return QStringLiteral("dismiss_ai_consent");
    case MainWindowKeyAction::close_history_confirm: return QStringLiteral("close_history_confirm");
    case MainWindowKeyAction::close_snippet_delete: return QStringLiteral("close_snippet_delete");
    case MainWindowKeyAction::close_snippet_editor: return QStringLiteral("close_snippet_editor");
    case MainWindowKeyAction::close_snippet_input: return QStringLiteral("close_snippet_input");
    case MainWindowKeyAction::close_snippet_preview: return QStringLiteral("close_snippet_preview");
    case MainWindowKeyAction::open_shortcut_help: return QStringLiteral("open_shortcut_help");
    case MainWindowKeyAction::hide_window: return QStringLiteral("hide_window");
    case MainWindowKeyAction::ask_logic: return QStringLiteral("ask_logic");
  }
  return {};
}

// Copies the palette model into plain rows so that the key decision does not depend on Qt's model
// classes. Model order is kept and no row is skipped, disabled ones included, so position 3 in the
// result is model row 3 and the selected index passed to decide() still fits. A null model gives
// an empty list.
std::vector<PaletteRowState> palette_rows_of(QAbstractItemModel* model) {
  std::vector<PaletteRowState> rows;
  if (model == nullptr) return rows;
  const QHash<int, QByteArray> roles = model->roleNames();
  // Roles are looked up by name on each call, so the model may number them as it likes, but it
  // must publish "command_id" and "enabled" under exactly these names. A name that is not found
  // becomes role -1.
  const int id_role = roles.key("command_id", -1);
  const int enabled_role = roles.key("enabled", -1);
  // rowCount() without a parent counts top-level rows, so the model is read as a flat list, column
  // 0 only.
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, 0);
    rows.push_back({model->data(index, id_role).toString(), model->data(index, enabled_role).toBool()});
  }
  return rows;
}

}  // namespace

// QML hands over the modifiers as a plain integer, which fromInt turns back into Qt's flags before
// normalize_key sees them. The answer keeps auto-repeat as "repeat", so the caller can tell a held
// key from a fresh press.
QVariantMap KeyLayerEntry::normalize(int key, int modifiers, const QString& text, bool auto_repeat) const {
  const NormalizedKey normalized =
      normalize_key(key, Qt::KeyboardModifiers::fromInt(modifiers), text, auto_repeat);
  return {{QStringLiteral("text"), normalized.text},       {QStringLiteral("control"), normalized.control},
          {QStringLiteral("shift"), normalized.shift},     {QStringLiteral("alt"), normalized.alt},
          {QStringLiteral("meta"), normalized.meta},       {QStringLiteral("repeat"), normalized.repeat}};
}

// The counterpart of normalize() for recording a hotkey. The held modifiers come from the key as
// well as the flags, and the C++ fields ctrl and win are renamed to "control" and "meta", so both
// maps use the same modifier keys. There is no "repeat" entry here.
QVariantMap KeyLayerEntry::hotkey_press(int key, int modifiers, const QString& text) const {
  const auto flags = Qt::KeyboardModifiers::fromInt(modifiers);
  const HotkeyModifiers held = hotkey_held_modifiers(key, flags);
  return {{QStringLiteral("text"), hotkey_raw_key_text(key, flags, text)},
          {QStringLiteral("control"), held.ctrl},
          {QStringLiteral("shift"), held.shift},
          {QStringLiteral("alt"), held.alt},
          {QStringLiteral("meta"), held.win}};
}

// Rebuilds the window state from the QML map, lets decide_main_window_key choose, and returns the
// whole decision. Nothing is carried out here: acting on "action" and the fields beside it is left
// to the caller.
QVariantMap KeyLayerEntry::decide(const QString& text, const QVariantMap& state, QAbstractItemModel* palette_rows) const {
  // A name missing from the map yields an invalid variant, which reads as false. A misspelt or
  // forgotten flag therefore counts as "not open" without any error, so the names here and in QML
  // must change together.
  auto flag = [&state](const char* name) { return state.value(QString::fromLatin1(name)).toBool(); };
  MainWindowKeyState key_state;
  key_state.editor_dialog_open = flag("editor_dialog_open");
  key_state.shortcut_help_visible = flag("shortcut_help_visible");
  key_state.shortcut_help_from_palette = flag("shortcut_help_from_palette");
  key_state.command_palette_visible = flag("command_palette_visible");
  key_state.palette_rows = palette_rows_of(palette_rows);
  // The default is -1 because a missing value would otherwise convert to 0, which is the index of
  // the first row.
  key_state.palette_selected_index = state.value(QStringLiteral("command_palette_selected_index"), -1).toInt();
  key_state.macro_approval_dialog_visible = flag("macro_approval_dialog_visible");
  key_state.ai_consent_dialog_visible = flag("ai_consent_dialog_visible");
  key_state.history_confirm_open = flag("history_confirm_open");
  key_state.snippet_delete_open = flag("snippet_delete_open");
  key_state.snippet_editor_visible = flag("snippet_editor_visible");
  key_state.snippet_input_dialog_visible = flag("snippet_input_dialog_visible");
  key_state.snippet_preview_visible = flag("snippet_preview_visible");
  const MainWindowKeyDecision decision = decide_main_window_key(text, key_state);
  return {{QStringLiteral("action"), action_name(decision.action)},
          {QStringLiteral("reopen_palette"), decision.reopen_palette},
          {QStringLiteral("palette_index"), decision.palette_index},
          {QStringLiteral("command_id"), decision.command_id},
          {QStringLiteral("logic_name"), decision.logic_name}};
}

QPointF UiGeometryEntry::row_context_menu_position(double window_width, double window_height, double requested_y,
                                                   double bottom_reserve) const {
  // The namespace in front is required: inside this method the bare name finds the method itself,
  // with the same parameters, and the call would recurse without end. The same holds for the other
  // methods here that share a name with their rule function.
  const MenuPosition position = rararodar::row_context_menu_position(window_width, window_height, requested_y, bottom_reserve);
  return {position.x, position.y};
}

double UiGeometryEntry::scroll_offset_showing_row(int row, double row_height, double offset, double visible) const {
  return rararodar::scroll_offset_showing_row(row, row_height, offset, visible);
}

QVariantMap UiGeometryEntry::visible_history_rows(double offset, double visible) const {
  // The range comes back as a start and a length rather than two ends, so an empty range needs no
  // special value: its count is 0.
  const VisibleRows rows = rararodar::visible_history_rows(offset, visible);
  return {{QStringLiteral("first"), rows.first}, {QStringLiteral("count"), rows.count}};
}

// This class forwards values unchanged. Names that are unknown or empty get whatever answer the
// rule function gives, so such cases are to be handled there and not in these wrappers.
int ReactionRulesEntry::palette_scheme_for_theme_mode(const QString& theme_mode) const {
  return rararodar::palette_scheme_for_theme_mode(theme_mode);
}
int ReactionRulesEntry::theme_index_for_name(const QString& theme_name) const {
  return rararodar::theme_index_for_name(theme_name);
}
int ReactionRulesEntry::text_provider_index_for_name(const QString& provider_name) const {
  return rararodar::text_provider_index_for_name(provider_name);
}
bool ReactionRulesEntry::status_text_shows_notification(const QString& status_text) const {
  return rararodar::status_text_shows_notification(status_text);
}
int ReactionRulesEntry::next_authoring_generation(int generation) const {
  return rararodar::next_authoring_generation(generation);
}
QString ReactionRulesEntry::settings_focus_target_after_editor(const QString& prefix, const QString& edited_id) const {
  return rararodar::settings_focus_target_after_editor(prefix, edited_id);
}

namespace {

// Works like action_name() for the row menu. "reject" is a decision in its own right and differs
// from the empty string, which appears only for a value outside the enumerators.
QString row_menu_action_name(RowMenuKeyAction action) {
  switch (action) {
    case RowMenuKeyAction::reject: return QStringLiteral("reject");
    case RowMenuKeyAction::close: return QStringLiteral("close");
    case RowMenuKeyAction::move: return QStringLiteral("move");
    case RowMenuKeyAction::send_to_transform: return QStringLiteral("send_to_transform");
    case RowMenuKeyAction::activate: return QStringLiteral("activate");
  }
  return {};
}

// QRectF takes x, y, width and height by position, so the order matters: all four are numbers and
// a swap would still compile.
QRectF rect_of(const FrameRect& frame) { return {frame.x, frame.y, frame.width, frame.height}; }

}  // namespace

QString NavigationRulesEntry::next_theme(const QString& theme_mode) const { return rararodar::next_theme(theme_mode); }

QVariantMap NavigationRulesEntry::row_menu_key(const QString& text, bool control, int selected, bool can_copy,
                                               bool history) const {
  // The braces fill the rule's input by position. can_copy and history are both bool, so
  // exchanging them would compile and quietly change the decision.
  const RowMenuKeyDecision decision = decide_row_menu_key(text, control, {selected, can_copy, history});
  // "selected" is filled in for every action, not just for "move".
  return {{QStringLiteral("action"), row_menu_action_name(decision.action)},
          {QStringLiteral("selected"), decision.selected}};
}

QRectF NavigationRulesEntry::toast_frame(double window_width, double window_height, double content_height) const {
  // No namespace is needed here or in confirm_frame, because the rule functions have other names
  // than the methods.
  return rect_of(notification_toast_frame(window_width, window_height, content_height));
}

QRectF NavigationRulesEntry::confirm_frame(double window_width, double window_height, double max_width,
                                           double height) const {
  return rect_of(confirm_dialog_frame(window_width, window_height, max_width, height));
}

QRectF NavigationRulesEntry::history_tooltip_frame(double window_width, double window_height, int row_index,
                                                   double scroll_offset) const {
  return rect_of(rararodar::history_tooltip_frame(window_width, window_height, row_index, scroll_offset));
}

QString NavigationRulesEntry::capped_text(const QString& text) const { return rararodar::capped_text(text); }

QString NavigationRulesEntry::subject_line(const QString& text) const { return rararodar::subject_line(text); }

// Finds the first row whose id matches, then tries the text roles in the caller's order. With
// roles "title" and "body", a row whose title gives an empty subject line is named by its body.
// The model is scanned from the top on each call, so the cost grows with the row count.
QString NavigationRulesEntry::row_subject(QAbstractItemModel* rows, const QString& id_role, const QString& id,
                                          const QStringList& text_roles) const {
  // An empty id is refused up front, because a row without an id also converts to an empty string
  // and would match.
  if (rows == nullptr || id.isEmpty()) return {};
  const QHash<int, QByteArray> roles = rows->roleNames();
  // Role names are stored as byte arrays, hence the UTF-8 conversion. A model that lacks the id
  // role cannot match anything, so the search ends before it starts.
  const int id_key = roles.key(id_role.toUtf8(), -1);
  if (id_key < 0) return {};
  for (int row = 0; row < rows->rowCount(); ++row) {
    const QModelIndex index = rows->index(row, 0);
    // Ids are compared as text, so a row that stores the number 7 is found by "7".
    if (rows->data(index, id_key).toString() != id) continue;
    for (const QString& role : text_roles) {
      const QString line = rararodar::subject_line(rows->data(index, roles.key(role.toUtf8(), -1)).toString());
      if (!line.isEmpty()) return line;
    }
    // The first match settles the answer: when none of its roles has text, a later row with the
    // same id is not tried.
    return {};
  }
  return {};
}

}  // namespace rararodar
