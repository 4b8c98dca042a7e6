import QtQuick
import "Icons.js" as Icons
import ".."

// The compact layout's menu button over the left end of the drag bar: opens and closes the
// navigation panel. It looks the same either way.
AppButton {
    required property MainWindow main_window
    objectName: "compact-menu-button"
    x: 0
    y: 0
    width: 28
    height: 24
    text: ""
    icon: Icons.menu
    icon_size: 14
    icon_stroke_width: 2
    colorize_icon: true
    compact: true
    subtle: true
    accessible_label: "Navigation menu"
    enabled: !main_window.snippet_dialog_open && !main_window.editor_dialog_open
    onClicked: main_window.compact_menu_open = !main_window.compact_menu_open
}
