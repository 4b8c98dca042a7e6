import QtQuick

// One entry of the row context menu: a flat, left-aligned button with a tinted icon, highlighted while
// the keyboard selection is on its index. A click runs the entry's action and closes the menu.
AppButton {
    required property var menu
    property int index: 0
    width: 218
    height: 38
    icon_size: 18
    colorize_icon: true
    align_start: true
    subtle: true
    primary: menu.main_window.context_menu_selected_index === index
    onClicked: menu.run_entry(index)
}
