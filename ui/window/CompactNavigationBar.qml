import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import ".."

// The compact layout's drop-down navigation panel. Every entry closes the panel first; the entries
// stay enabled while a dialog is open (only the menu button is disabled then). While it is open it holds
// the keys: its first entry takes them, Up, Down, Tab and Shift+Tab go round its entries, Escape closes it
// and gives them back to the menu button, and the page behind gets none ("?" still opens the help).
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
        takes_tab: true
        onTab_pressed: backward => panel.move_focus(backward)
    }

    readonly property list<AppButton> entries: [history_entry, home_entry, snippets_entry, theme_entry, settings_entry]
    function focus_first_entry(): void {
        history_entry.take_focus()
    }
    function move_focus(backward: bool): void {
        let at = 0
        for (let index = 0; index < entries.length; ++index) {
            if (entries[index].focused)
                at = backward ? index - 1 : index + 1
        }
        entries[(at + entries.length) % entries.length].take_focus()
    }

    Keys.onPressed: event => {
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        if (key.text === KeyLayer.up || key.text === KeyLayer.down)
            panel.move_focus(key.text === KeyLayer.up)
        else if (key.text === KeyLayer.escape)
            panel.main_window.close_compact_menu()
        // The help is the window's: its slot hands the key on.
        event.accepted = key.text !== "?"
    }
    Component.onCompleted: focus_first_entry()

    Column {
        x: 8
        y: 8
        width: 204
        spacing: 6

        Entry {
            id: history_entry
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
            id: home_entry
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
            id: snippets_entry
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
            id: theme_entry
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
            id: settings_entry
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
