import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import ".."

// The wide layout's vertical tab bar at the window's left edge. It keeps no state: the tabs show and
// write the window's properties. Hidden, not removed, while the keyboard help is shown.
Item {
    id: bar_root
    required property MainWindow main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    // Tabs do nothing while a snippet or editor dialog is open.
    readonly property bool tabs_enabled: !main_window.snippet_dialog_open && !main_window.editor_dialog_open

    x: 0
    y: 24
    width: 0
    height: 0
    visible: !main_window.shortcut_help_visible

    component NavTab: AppButton {
        property string page: ""
        property string plain_label: ""
        width: 46
        height: implicitHeight
        tab_style: true
        colorize_icon: true
        enabled: bar_root.tabs_enabled
        primary: page !== "" && bar_root.main_window.current_page === page
        accessible_label: primary ? plain_label + ", selected" : plain_label
    }

    Rectangle {
        objectName: "navigation_bar"
        x: 0
        y: 0
        width: 100
        height: bar_root.main_window.height - 24
        color: bar_root.main_window.ui_palette.palette_window

        Column {
            x: 27
            y: 0
            width: 46
            spacing: 0

            NavTab {
                objectName: "history-button"
                text: "履歴"
                icon: Icons.history
                page: "history"
                plain_label: "History"
                onClicked: bar_root.main_window.current_page = "history"
            }
            NavTab {
                objectName: "home-button"
                text: "変換"
                icon: Icons.home
                page: "home"
                plain_label: "Home"
                onClicked: {
                    const window = bar_root.main_window
                    window.current_page = "home"
                    window.status_text = "変換またはスマート定型文を選んでください。"
                }
            }
            NavTab {
                objectName: "snippets-button"
                text: "定型文"
                icon: Icons.snippets
                page: "snippets"
                plain_label: "Snippets"
                onClicked: bar_root.main_window.current_page = "snippets"
            }
            NavTab {
                objectName: "theme-button"
                text: "テーマ"
                icon: Icons.theme
                accessible_label: "Switch theme to " + NavigationRules.next_theme(bar_root.main_window.theme_mode)
                onClicked: bar_root.main_window.toggle_theme_and_save()
            }
            NavTab {
                objectName: "settings-button"
                text: "設定"
                icon: Icons.settings
                page: "settings"
                plain_label: "Settings"
                onClicked: {
                    // The logic puts the saved values back over unsaved edits as it opens the page.
                    bar_root.main_window.current_page = "settings"
                    bar_root.main_window.open_settings_requested()
                }
            }
        }
    }
}
