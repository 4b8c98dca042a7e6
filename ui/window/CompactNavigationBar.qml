import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import ".."

// The compact layout's drop-down navigation panel. Every entry closes the panel first; the entries
// stay enabled while a dialog is open (only the menu button is disabled then).
Rectangle {
    id: panel
    required property MainWindow main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color border_colour: main_window.ui_palette.palette_border

    objectName: "compact_navigation_bar"
    x: 0
    y: 26
    width: 220
    height: 222
    color: main_window.ui_palette.palette_surface
    border.width: 1
    border.color: border_colour
    radius: 4

    component Entry: AppButton {
        property string page: ""
        property string plain_label: ""
        width: 204
        height: implicitHeight
        colorize_icon: true
        primary: page !== "" && panel.main_window.current_page === page
        accessible_label: primary ? plain_label + ", selected" : plain_label
    }

    Column {
        x: 8
        y: 8
        width: 204
        spacing: 6

        Entry {
            objectName: "history-button"
            text: "履歴"
            icon: Icons.history
            page: "history"
            plain_label: "History"
            onClicked: {
                const window = panel.main_window
                window.compact_menu_open = false
                window.current_page = "history"
                window.focus_list_on_show = true
            }
        }
        Entry {
            objectName: "home-button"
            text: "変換"
            icon: Icons.home
            page: "home"
            plain_label: "Home"
            onClicked: {
                const window = panel.main_window
                window.compact_menu_open = false
                window.current_page = "home"
            }
        }
        Entry {
            objectName: "snippets-button"
            text: "定型文"
            icon: Icons.snippets
            page: "snippets"
            plain_label: "Snippets"
            onClicked: {
                const window = panel.main_window
                window.compact_menu_open = false
                window.current_page = "snippets"
                window.focus_list_on_show = true
            }
        }
        Rectangle {
            objectName: "compact_navigation_separator"
            width: 204
            height: 1
            color: panel.border_colour
        }
        Entry {
            readonly property string next: NavigationRules.next_theme(panel.main_window.theme_mode)
            objectName: "theme-button"
            // Names the theme a click switches to.
            text: next === "Light" ? "ライト" : "ダーク"
            icon: Icons.theme
            accessible_label: "Switch theme to " + next
            onClicked: {
                const window = panel.main_window
                window.compact_menu_open = false
                window.toggle_theme_and_save()
            }
        }
        Entry {
            objectName: "settings-button"
            text: "設定"
            icon: Icons.settings
            page: "settings"
            plain_label: "Settings"
            onClicked: {
                const window = panel.main_window
                window.compact_menu_open = false
                window.current_page = "settings"
                window.open_settings_requested()
            }
        }
    }
}
