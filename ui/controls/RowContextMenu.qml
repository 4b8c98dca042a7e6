import QtQuick
import Rararodar.Ui
import "Icons.js" as Icons
import "../history"
import ".."

// The popup menu of a history or snippet row. It keeps no state: what it acts on and which entry is
// highlighted are window properties, read when an action runs. Every action closes the row_menu.
FocusScope {
    id: row_menu
    required property MainWindow main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property bool history: main_window.context_menu_kind === "history"
    // For a snippet row the opener puts "has content" here; for a history row, whether it can be copied.
    readonly property bool can_copy: main_window.context_menu_pinned

    objectName: "row_context_menu_scope"
    implicitWidth: 230
    implicitHeight: 196
    width: 230
    height: 196
    focus: true

    // Entry action for the current kind, 0 copy, 1 send or preview, 2 pin or edit, 3 delete.
    function perform(index: int): void {
        const window = main_window
        const id = window.context_menu_item_id
        // A menu left over a page it does not belong to (or a hidden window) acts on no row the user sees.
        if (!window.visible || window.current_page !== (history ? "history" : "snippets"))
            return
        switch (index) {
        case 0:
            if (history)
                window.history_page.raise_copy_history_item_requested(id)
            else
                window.snippets_page.raise_copy_snippet_requested(id, true)
            break
        case 1:
            if (history) {
                window.history_page.raise_send_history_to_transform_requested(id)
                window.current_page = "home"
            } else {
                // The row takes the focus back once the preview closes.
                window.snippets_page.snippet_dialog_target_id = id
                window.snippets_page.snippet_dialog_mode = "preview"
                window.snippets_page.raise_preview_snippet_requested(id)
            }
            break
        case 2:
            if (history) {
                window.history_page.raise_toggle_history_pin_requested(id)
            } else {
                window.snippets_page.snippet_editor_id = id
                window.snippets_page.snippet_editor_title = window.context_menu_snippet_title
                window.snippets_page.snippet_editor_group = window.context_menu_snippet_group
                window.snippets_page.snippet_editor_memo = window.context_menu_snippet_memo
                window.snippets_page.snippet_editor_content = window.context_menu_snippet_extra
                window.snippets_page.snippet_editor_keep_content = window.context_menu_snippet_flag2
                window.snippet_editor_format_label = window.context_menu_snippet_format
                window.snippet_editor_content_editable = window.context_menu_snippet_flag1
                window.snippets_page.snippet_editor_visible = true
            }
            break
        case 3:
            // Never deletes here: the confirmation dialog asks first.
            if (history) {
                window.history_confirm_mode = "delete"
                window.history_confirm_item_id = id
            } else {
                window.snippets_page.snippet_delete_target_id = id
            }
            break
        }
    }

    function close_menu(): void {
        main_window.close_row_context_menu()
        main_window.context_menu_open = false
    }

    function run_entry(index: int): void {
        perform(index)
        close_menu()
    }

    Keys.onPressed: (event) => {
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        const decision = NavigationRules.row_menu_key(key.text, key.control, main_window.context_menu_selected_index,
                                                      can_copy, history)
        switch (decision.action) {
        case "reject":
            event.accepted = false
            return
        case "close":
            close_menu()
            break
        case "move":
            main_window.context_menu_selected_index = decision.selected
            break
        case "send_to_transform":
            run_entry(1)
            break
        case "activate":
            main_window.context_menu_selected_index = decision.selected
            if (decision.selected !== 0 || can_copy)
                perform(decision.selected)
            close_menu()
            break
        }
        event.accepted = true
    }

    Rectangle {
        id: panel
        objectName: "row-context-menu"
        anchors.fill: parent
        radius: 6
        border.width: 1
        border.color: row_menu.main_window.ui_palette.palette_border
        color: row_menu.main_window.ui_palette.palette_surface
        Accessible.role: Accessible.Grouping
        Accessible.name: row_menu.history ? "History context menu" : "Snippet context menu"

        component Separator: Rectangle {
            width: 218
            height: 1
            color: row_menu.main_window.ui_palette.palette_border
        }

        Column {
            x: 6
            y: 6
            width: 218
            spacing: 2

            RowContextMenuEntry {
                objectName: "context-menu-copy"
                menu: row_menu
                index: 0
                text: "コピーして閉じる"
                trailing_text: row_menu.history ? "Enter" : ""
                icon: Icons.copy
                enabled: row_menu.can_copy
            }
            Loader {
                visible: active
                active: row_menu.history
                sourceComponent: SendToTransformMenuItem { menu: row_menu }
            }
            Loader {
                visible: active
                active: row_menu.main_window.context_menu_kind === "snippet"
                sourceComponent: PreviewMenuItem { menu: row_menu }
            }
            Separator { objectName: "row_menu_separator_1" }
            Loader {
                visible: active
                active: row_menu.history
                sourceComponent: TogglePinMenuItem { menu: row_menu }
            }
            Loader {
                visible: active
                active: row_menu.main_window.context_menu_kind === "snippet"
                sourceComponent: EditMenuItem { menu: row_menu }
            }
            Separator { objectName: "row_menu_separator_2" }
            RowContextMenuEntry {
                objectName: "context-menu-delete"
                menu: row_menu
                index: 3
                text: "削除"
                icon: Icons.trash
                danger: true
            }
        }

        // Never seen: tells UI automation which item the open menu acts on.
        Item {
            x: (230 - target_text.implicitWidth) / 2
            y: 98
            width: target_text.implicitWidth
            height: 0
            opacity: 0
            Text {
                id: target_text
                objectName: "row-context-target-state"
                height: 0
                text: row_menu.main_window.context_menu_item_id
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
