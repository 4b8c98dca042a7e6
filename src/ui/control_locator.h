#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QString>
#include <QWindow>

#include <optional>

namespace rararodar {

// The window property on which the test build counts the hides that outlasted the let-go of the window's content.
inline constexpr char kLetGoCountProperty[] = "test_let_go_count";

// Where a named element of the running program is on the screen, for test automation only: journey tests
// click controls by their objectName instead of by positions measured on one screen size.
struct ControlLocation {
  QRect rect;  // global, in the screen's pixels
  QRect view;  // the part of the screen the element can be seen through: its window cut by clipping ancestors
  bool visible = false;
  bool enabled = false;
  QString text;  // the element's `text` property (a label, a notice), empty when it has none
  std::optional<bool> checked;  // for elements with a "checked" property: check boxes, switches, buttons
  bool holds_focus = false;  // the window's active focus item is the element or one inside it
  QString object_path;  // the objectNames of the element and its named ancestors, innermost first, '/' between
};

// The first shown element named `name` in the Qt Quick windows, else the first hidden one; "tray-icon",
// "tray-balloon" and "tooltip" name the tray's widgets while they are shown; "focused-control" names the
// active focus item of the active window; "let-go-count" has as its text how many hides outlasted the let-go.
[[nodiscard]] std::optional<ControlLocation> locate_control(const QList<QWindow*>& windows, const QString& name);

// The answer to one request line (the objectName) as one line of JSON:
// {"name":..,"found":true,"x":..,"y":..,"width":..,"height":..,"visible":..,"enabled":..,"text":..,
//  "focus":..,"object_path":..,"view":{"x":..,"y":..,"width":..,"height":..}} and "checked":.. where the element has that property, or
// "found":false.
[[nodiscard]] QByteArray answer_control_request(const QList<QWindow*>& windows, const QByteArray& request_line);

}  // namespace rararodar
