import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "../controls"
import "../dialogs"
import ".."

// The keyboard help over the page area: the help key, the four global hotkeys as saved, Escape, and
// the keys of the page shown. It neither dims nor catches the pointer outside its panel; on the modal
// frame it holds the keys: Tab and Shift+Tab stay inside, Escape closes it.
ModalFrame {
    id: overlay
    readonly property real area_width: main_window.page_area_width
    readonly property real area_height: main_window.height - 24
    readonly property real panel_width: Math.min(area_width - 40, 680)
    readonly property real panel_height: Math.min(area_height - 60, 620)
    readonly property string page: main_window.current_page
    readonly property var column: BoxLayout.solve([
        { minimum: title.implicitHeight, preferred: title.implicitHeight, maximum: title.implicitHeight },
        { minimum: header.implicitHeight, preferred: header.implicitHeight, maximum: header.implicitHeight },
        { minimum: 50, preferred: 50, stretch: 1 },
        { minimum: close_button.implicitHeight, preferred: close_button.implicitHeight,
          maximum: close_button.implicitHeight }
    ], panel_height, 18, 10)

    function key_part(saved: string): string { return saved === "" ? "未設定" : saved }

    // Shared by the close button and Escape; a help opened from the palette hands back to it.
    function close(): void {
        main_window.shortcut_help_visible = false
        if (main_window.shortcut_help_from_palette) {
            main_window.shortcut_help_from_palette = false
            main_window.command_palette.command_palette_visible = true
        }
    }

    component HelpLine: Text {
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        color: overlay.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    // A page line exists only on its page, so it takes no room and no id elsewhere.
    component PageLine: Loader {
        id: page_line
        required property string page_name
        required property string line_id
        required property string line_text
        active: overlay.page === page_name
        visible: active
        sourceComponent: Component {
            HelpLine {
                objectName: page_line.line_id
                text: page_line.line_text
            }
        }
    }

    objectName: "shortcut-help-dialog"
    x: 0
    y: 0
    width: area_width
    height: area_height
    backdrop_shown: false
    catches_pointer: false
    card_name: "shortcut_help_panel"
    keys_known_to_window: true
    card_x: (area_width - panel_width) * 0.5
    card_y: (area_height - panel_height) * 0.5
    card_width: panel_width
    card_height: panel_height
    card_color: main_window.ui_palette.palette_window
    card_border: main_window.ui_palette.palette_border
    first_focus: close_button
    Accessible.role: Accessible.Grouping
    Accessible.name: "キーボードショートカット"
    onCancelled: close()

    Item {
        id: panel
        objectName: "shortcut_help_key_scope"
        anchors.fill: parent

        Text {
            id: title
            objectName: "shortcut-help-title"
            x: 18
            y: overlay.column[0]
            width: panel.width - 36
            text: "キーボードショートカット"
            textFormat: Text.PlainText
            font.pixelSize: 22
            font.weight: 600
            color: overlay.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: header
            objectName: "shortcut_help_header"
            x: 18
            y: overlay.column[2]
            width: panel.width - 36
            text: "キー" + " ".repeat(30) + "説明"
            textFormat: Text.PlainText
            font.weight: 600
            color: overlay.foreground
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ScrollView {
            id: list
            objectName: "shortcut_help_list"
            x: 18
            y: overlay.column[4]
            width: panel.width - 36
            height: overlay.column[5]
            clip: true
            contentWidth: Math.max(availableWidth, lines.implicitWidth + 16)
            contentHeight: Math.max(availableHeight, lines.implicitHeight + 16)

            Column {
                id: lines
                objectName: "shortcut_help_lines"
                x: 8
                y: 8
                width: list.contentWidth - 16
                spacing: 7

                HelpLine { text: "? (Shift + /)    このヘルプを表示" }
                HelpLine {
                    objectName: "shortcut-help-global-main"
                    text: overlay.key_part(overlay.main_window.settings_page.saved_hotkey_main_text) + "    メイン画面を表示 (グローバル)"
                }
                HelpLine {
                    objectName: "shortcut-help-global-history"
                    text: overlay.key_part(overlay.main_window.settings_page.saved_hotkey_history_text) + "    履歴画面を表示 (グローバル)"
                }
                HelpLine {
                    objectName: "shortcut-help-global-snippets"
                    text: overlay.key_part(overlay.main_window.settings_page.saved_hotkey_snippets_text) + "    定型文画面を表示 (グローバル)"
                }
                HelpLine {
                    objectName: "shortcut-help-global-command-palette"
                    text: overlay.key_part(overlay.main_window.settings_page.saved_hotkey_command_palette_text) + "    コマンドパレット (グローバル)"
                }
                HelpLine {
                    objectName: "shortcut-help-escape"
                    text: "Esc    ウィンドウをトレイへ隠す"
                }
                PageLine {
                    line_id: "shortcut-help-page-navigation"
                    page_name: "home"
                    line_text: "↑ / ↓、Home / End    変換を選択"
                }
                PageLine {
                    line_id: "shortcut-help-page-actions"
                    page_name: "home"
                    line_text: "Enter / 1～9 / P    実行・即時実行・ピン留め"
                }
                PageLine {
                    line_id: "shortcut-help-page-navigation"
                    page_name: "history"
                    line_text: "↑ / ↓、Home / End    履歴を選択"
                }
                PageLine {
                    line_id: "shortcut-help-page-actions"
                    page_name: "history"
                    line_text: "Enter / Ctrl+C / Delete / Ctrl+Z / P    コピー・削除・Undo・ピン留め"
                }
                PageLine {
                    line_id: "shortcut-help-page-navigation"
                    page_name: "snippets"
                    line_text: "↑ / ↓、Home / End    定型文を選択"
                }
                PageLine {
                    line_id: "shortcut-help-page-actions"
                    page_name: "snippets"
                    line_text: "Enter / Ctrl+C / Delete / Ctrl+Z    コピー・削除・Undo"
                }
                PageLine {
                    line_id: "shortcut-help-page-actions"
                    page_name: "settings"
                    line_text: "Tab / Shift+Tab / Space    設定項目の移動・操作"
                }
            }
        }
        AppButton {
            id: close_button
            objectName: "shortcut-help-close"
            x: 18
            y: overlay.column[6]
            width: panel.width - 36
            height: overlay.column[7]
            text: "閉じる"
            primary: true
            onClicked: overlay.close()
        }
    }
}
