import QtQuick
import Rararodar.Ui
import "../controls/Icons.js" as Icons
import "../controls"
import "../settings"
import ".."

// The macro table of the settings page: the empty line or the column header with the sort button, then one
// row per macro. The rows show and hand off; deleting is confirmed by the settings delete dialog.
Column {
    id: table
    objectName: "macro_definition_table"
    required property SettingsPageBase page
    required property MacroPageProperties macro_page
    required property MacroEditorPageProperties macro_editor_page
    readonly property MainWindow main_window: page.main_window
    readonly property int row_count: macro_page.macro_rows ? macro_page.macro_rows.count : 0
    readonly property real name_width: Math.max((width - 368) * 0.5, 110)
    readonly property real description_width: Math.max(width - 368 - name_width, 0)

    spacing: 12

    function sort_by_name(): void {
        macro_page.macro_sort_state = macro_page.macro_sort_state === 1 ? 2 : 1
        macro_page.raise_sort_macros_requested(macro_page.macro_sort_state === 2)
    }

    // Fills the editor with the row's definition and opens it; the check and review start over.
    // var: the row is the macro model's record, a plain JavaScript object.
    function open_macro_editor_from_row(row: var): void {
        const w = macro_editor_page
        w.macro_editor_definition_id = row.id
        w.macro_test_run_id = row.id
        w.macro_editor_name = row.name
        w.macro_editor_description = row.description
        w.macro_editor_script = row.source_text
        w.macro_editor_accepts_text = row.accepts_text
        w.macro_editor_accepts_html = row.accepts_html
        w.macro_editor_accepts_image = row.accepts_image
        w.macro_editor_accepts_files = row.accepts_files
        w.macro_input_check_detail = row.risk
        w.macro_editor_enabled = row.enabled
        w.macro_review_confirmed = false
        w.macro_input_check_current = false
        w.macro_input_check_status = "変更後に入力チェックを実行してください。"
        w.macro_form_error = ""
        w.macro_editor_visible = true
    }

    Text {
        objectName: "macro-store-problem"
        visible: table.macro_page.macro_store_problem !== ""
        width: table.width
        text: table.macro_page.macro_store_problem
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: table.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Text {
        objectName: "macro-definitions-empty"
        visible: table.row_count === 0 && table.macro_page.macro_store_problem === ""
        width: table.width
        text: "マクロはまだありません。"
        textFormat: Text.PlainText
        wrapMode: Text.WordWrap
        color: table.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Item {
        objectName: "macro-table-header"
        visible: table.row_count > 0
        width: table.width
        height: 38
        Accessible.role: Accessible.Grouping

        Row {
            x: 6
            y: 6
            spacing: 8
            AppButton {
                objectName: "macro-sort-name"
                width: table.name_width
                height: 26
                compact: true
                subtle: true
                align_start: true
                enabled: table.page.controls_enabled
                text: "名前" + (table.macro_page.macro_sort_state === 1 ? " ↑"
                               : table.macro_page.macro_sort_state === 2 ? " ↓" : "")
                onClicked: table.sort_by_name()
            }
            HeaderText { objectName: "macro-header-description"; width: table.description_width; text: "説明" }
            HeaderText { width: 56; text: "リスク" }
            HeaderText { width: 132; text: "信頼" }
            HeaderText { width: 36; text: "有効" }
            HeaderText {
                objectName: "macro-header-actions"
                width: 92
                text: "操作"
                horizontalAlignment: Text.AlignRight
            }
        }
    }

    // The frame's list area: exactly one 44-px row per macro, scrolled with the page.
    Item {
        objectName: "settings_macro_list_area"
        width: table.width
        height: SettingsGeometry.row_list_height(table.row_count)
        Accessible.role: Accessible.List

        Repeater {
            model: table.macro_page.macro_rows
            delegate: MacroRow {
                required property int index
                required property var model
                y: 44 * index
                row: model
            }
        }
    }

    component HeaderText: Text {
        height: 26
        font.weight: 600
        color: table.page.foreground
        elide: Text.ElideRight
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    component CellText: Text {
        height: 32
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
        maximumLineCount: 1
        textFormat: Text.PlainText
        color: table.page.foreground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    // Gives the focus to `button` once no dialog is open and the page names it.
    component FocusReturn: Timer {
        required property var button
        required property string target
        interval: 1
        running: !table.page.dialog_open && table.main_window.settings_focus_target === target
        onTriggered: {
            button.take_focus()
            table.main_window.settings_focus_target = ""
        }
    }

    component MacroRow: Item {
        id: row_view
        property var row
        readonly property string macro_id: row ? row.id : ""
        readonly property string macro_name: row ? row.name : ""
        width: table.width
        height: 44

        Rectangle {
            width: parent.width
            height: 1
            color: table.main_window.ui_palette.palette_border
        }
        Row {
            x: 6
            y: 6
            spacing: 8
            CellText {
                objectName: "macro-name-" + row_view.macro_id
                width: table.name_width
                text: row_view.macro_name
            }
            CellText {
                objectName: "macro-description-" + row_view.macro_id
                width: table.description_width
                text: row_view.row ? row_view.row.description : ""
            }
            CellText {
                objectName: "macro-risk-" + row_view.macro_id
                width: 56
                text: row_view.row ? row_view.row.risk : ""
            }
            CellText {
                objectName: "macro-review-status-" + row_view.macro_id
                width: 132
                text: row_view.row && row_view.row.runtime_compatible ? "実行形式確認済み" : "互換外"
            }
            CellText {
                readonly property bool on: row_view.row ? row_view.row.enabled : false
                objectName: "macro-enabled-" + row_view.macro_id
                width: 36
                horizontalAlignment: Text.AlignHCenter
                text: on ? "✓" : "×"
                color: on ? table.main_window.ui_palette.palette_success : table.main_window.ui_palette.palette_error
                Accessible.name: on ? "有効" : "無効"
            }
            Loader {
                active: row_view.row ? row_view.row.runtime_compatible : false
                visible: active
                width: active ? 92 : 0
                height: 32
                sourceComponent: Row {
                    spacing: 8
                    AppButton {
                        id: edit_button
                        objectName: "macro-edit-" + row_view.macro_id
                        width: 42
                        height: 32
                        compact: true
                        subtle: true
                        icon: Icons.edit
                        colorize_icon: true
                        accessible_label: row_view.macro_name + "を編集"
                        enabled: table.page.controls_enabled
                        onClicked: table.open_macro_editor_from_row(row_view.row)
                        FocusReturn { button: edit_button; target: "macro-edit-" + row_view.macro_id }
                    }
                    AppButton {
                        id: delete_button
                        objectName: "macro-delete-" + row_view.macro_id
                        width: 42
                        height: 32
                        compact: true
                        subtle: true
                        danger: true
                        icon: Icons.trash
                        colorize_icon: true
                        accessible_label: row_view.macro_name
                                          + (table.main_window.macro_delete_target_id === row_view.macro_id
                                             ? "の削除を確定" : "を削除")
                        enabled: table.page.controls_enabled
                        onClicked: {
                            table.main_window.settings_delete_name = row_view.macro_name
                            table.main_window.macro_delete_target_id = row_view.macro_id
                        }
                        FocusReturn { button: delete_button; target: "macro-delete-" + row_view.macro_id }
                    }
                }
            }
            Item {
                objectName: "macro-readonly-actions-" + row_view.macro_id
                visible: row_view.row ? !row_view.row.runtime_compatible : false
                width: visible ? 92 : 0
                height: 32
                Accessible.role: Accessible.Grouping
                Accessible.name: "移行済み定義は読み取り専用"
                Accessible.ignored: !visible
            }
        }
    }
}
