import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The main window: frameless, resizable from a 6 px border. It holds the state the logic and the content
// share, the window-wide key layer and the reactions to changes; the content (MainWindowContent.qml)
// exists only while the window is shown or was shown a moment ago.
//
// A page in the page container may declare layout_minimum_height, layout_preferred_height,
// layout_maximum_height and layout_stretch; without them it asks for its implicit height and no stretch.
MainWindowBase {
    id: root
    objectName: "main_window"
    title: "Rararodar Native"
    flags: Qt.Window | Qt.FramelessWindowHint
    width: 1000
    height: 760
    minimumWidth: Math.min(window_available_width, 640)
    minimumHeight: Math.min(window_available_height, 600)
    color: ui_palette.palette_window

    readonly property int resize_border_width: 6
    // Whether the content exists; the window's owner builds it before a show and lets it go after a hide.
    property bool scene_active: true
    // The history page's life through shows and hides, when the window's owner keeps one (HistoryPageLifetime).
    property HistoryPageLifetime history_page_lifetime: null
    readonly property var page_slots: scene_loader.item ? (scene_loader.item as MainWindowContent).page_slots : []

    page_layout_cache: {
        const cells = []
        for (const slot of page_slots) {
            if (slot.item && slot.visible)
                cells.push(page_layout_info(slot.item))
        }
        return BoxLayout.solve(cells, page_area_height, 12, 12)
    }

    // var: any page's root, of whichever page type, read for the layout properties only some declare; the
    // answer is the plain record BoxLayout.solve takes.
    function page_layout_info(page: var): var {
        return {
            minimum: page.layout_minimum_height !== undefined ? page.layout_minimum_height : 0,
            preferred: page.layout_preferred_height !== undefined ? page.layout_preferred_height : page.implicitHeight,
            maximum: page.layout_maximum_height !== undefined ? page.layout_maximum_height : Infinity,
            stretch: page.layout_stretch !== undefined ? page.layout_stretch : 0
        }
    }

    // Position of a page slot's entry in page_layout_cache, or -1 while the slot has no instance.
    function page_cache_position(slot: Loader): int {
        let position = 0
        for (const other of page_slots) {
            if (other === slot)
                return slot.item && slot.visible ? position : -1
            if (other.item && other.visible)
                position += 1
        }
        return -1
    }

    // The content: built when the window is about to show, let go a while after it was hidden. What the
    // logic writes lives in the properties above, so a new content shows the state as it is.
    Loader {
        id: scene_loader
        objectName: "main_scene"
        anchors.fill: parent
        focus: true
        source: root.scene_active ? "MainWindowContent.qml" : ""
    }

    // How far each page's views were scrolled (KeptScrollPosition), kept here where a content built again
    // after a hide finds them.
    property var kept_scroll_offsets: ({})

    // The modal frames open now, oldest first (ModalFrame.qml): the newest holds the keys.
    property var open_modal_frames: []
    open_modal_frame_count: open_modal_frames.length
    editor_dialog_open: open_modal_frames.some(frame => !frame.keys_known_to_window)

    // Keeps the pending item and gives the focus back to its row's delete button once the dialog is gone.
    function cancel_settings_delete(): void {
        settings_focus_target = custom_ai_page.custom_ai_delete_target_id !== ""
                                ? "custom-ai-delete-" + custom_ai_page.custom_ai_delete_target_id
                                : "macro-delete-" + macro_delete_target_id
        custom_ai_page.custom_ai_delete_target_id = ""
        macro_delete_target_id = ""
    }

    // The window-wide keyboard layer: every key that no focused element inside consumed. KeyLayer
    // decides; this applies the decision.
    function main_window_key_pressed(event: KeyEvent): void {
        const key = KeyLayer.normalize(event.key, event.modifiers, event.text, event.isAutoRepeat)
        const decision = KeyLayer.decide(key.text, {
            editor_dialog_open: editor_dialog_open,
            shortcut_help_visible: shortcut_help_visible,
            shortcut_help_from_palette: shortcut_help_from_palette,
            command_palette_visible: command_palette.command_palette_visible,
            command_palette_selected_index: command_palette.command_palette_selected_index,
            macro_approval_dialog_visible: macro_approval_dialog.macro_approval_dialog_visible,
            ai_consent_dialog_visible: ai_consent_dialog.ai_consent_dialog_visible,
            history_confirm_open: history_confirm_mode !== "",
            snippet_delete_open: snippets_page.snippet_delete_target_id !== "",
            snippet_editor_visible: snippets_page.snippet_editor_visible,
            snippet_input_dialog_visible: snippets_page.snippet_input_dialog_visible,
            snippet_preview_visible: snippets_page.snippet_preview_visible
        }, command_palette.command_palette_entries)
        event.accepted = true
        switch (decision.action) {
        case "close_shortcut_help":
            shortcut_help_visible = false
            if (decision.reopen_palette) {
                shortcut_help_from_palette = false
                command_palette.command_palette_visible = true
            }
            break
        case "close_palette":
            command_palette.command_palette_visible = false
            break
        case "select_palette_row":
            command_palette.command_palette_selected_index = decision.palette_index
            break
        case "execute_palette_command":
            execute_command_requested(decision.command_id)
            break
        case "close_macro_approval":
            macro_approval_dialog.macro_approval_dialog_visible = false
            macro_approval_dialog.macro_approval_definition_id = ""
            break
        case "dismiss_ai_consent":
            ai_consent_dialog.ai_consent_dialog_visible = false
            ai_consent_dialog.raise_ai_consent_dismissed()
            break
        case "close_history_confirm":
            history_confirm_mode = ""
            history_confirm_item_id = ""
            break
        case "close_snippet_delete":
            snippets_page.snippet_delete_target_id = ""
            break
        case "close_snippet_editor":
            snippets_page.snippet_editor_visible = false
            break
        case "close_snippet_input":
            snippets_page.snippet_input_dialog_visible = false
            snippets_page.snippet_input_snippet_id = ""
            snippets_page.snippet_input_value = ""
            break
        case "close_snippet_preview":
            snippets_page.snippet_preview_visible = false
            break
        case "open_shortcut_help":
            shortcut_help_from_palette = false
            shortcut_help_visible = true
            break
        case "hide_window":
            hide_window_requested()
            break
        case "ask_logic":
            event.accepted = shortcut_key_pressed(decision.logic_name, key.control, key.shift, key.alt) === true
            break
        }
    }

    // When a menu, dialog or overlay goes, the focus is left on the window's content item or on the emptied
    // or hidden slot that held it, where no key reaches a handler: the root scope, whose keys are the list's,
    // takes it.
    function keep_keys_reachable(): void {
        const content = scene_loader.item
        if (!active || !content)
            return
        const item = activeFocusItem
        const slot = item as Loader
        const emptied_slot = slot !== null && (!slot.item || !slot.visible)
        if (!item || item === contentItem || item === scene_loader || item === content || emptied_slot)
            focus_root_scope()
    }
    // The control that had the keys last, outside menus and never an emptied slot: the opener of a dialog
    // that disables or hides it as the dialog opens (the clear button of the history page).
    property Item last_focused_control: null
    function takes_keys_back(item: Item): bool {
        const content = scene_loader.item
        if (!item || item === contentItem || item === scene_loader || item === content)
            return false
        const slot = item as Loader
        if (slot !== null && (!slot.item || !slot.visible))
            return false
        for (let at = item; at; at = at.parent) {
            if (at === Overlay.overlay)
                return false
        }
        return true
    }
    // The opener a closed dialog gives the keys back to, until they are there.
    property Item keys_returning_to: null
    // Where the keys go back to when a dialog opened now closes: the control that has them, or the one
    // that had them last when the opening took them away from it. A dialog that opens while the keys are
    // on their way back from another (a question a palette command asks) takes that one's opener.
    function dialog_opener(): Item {
        if (keys_returning_to)
            return keys_returning_to
        const item = activeFocusItem
        return takes_keys_back(item) && item.visible && item.enabled ? item : last_focused_control
    }
    // Gives the keys back to `opener` once the closing has settled (the opener may be enabled again only by
    // the same change that closed the dialog); to the window (the compact menu open again, else the root
    // scope) when the opener is gone. A dialog opened in the meantime keeps them.
    function return_keys_to(opener: Item): void {
        keys_returning_to = opener
        Qt.callLater(() => { // qmllint disable type
            if (keys_returning_to === opener)
                keys_returning_to = null
            if (open_modal_frames.length > 0)
                return
            const content = scene_loader.item as MainWindowContent
            if (opener && content && opener !== content.focus_scope && opener.visible && opener.enabled)
                opener.forceActiveFocus(Qt.OtherFocusReason)
            else
                give_keys_to_window()
        })
    }
    // Qt 6.4's description of the Qt object has callLater as a value, not a method: hence the disables.
    onActiveFocusItemChanged: {
        if (takes_keys_back(activeFocusItem))
            last_focused_control = activeFocusItem
        Qt.callLater(keep_keys_reachable) // qmllint disable type
    }
    onActiveChanged: Qt.callLater(keep_keys_reachable) // qmllint disable type

    // Makes the root scope itself the focus item, as a click on it would: the focus chain inside it
    // (loaders are scopes too) is cleared, or forcing the focus would hand it straight back down.
    function focus_root_scope(): void {
        const content = scene_loader.item as MainWindowContent
        const scope = content ? content.focus_scope : null
        if (!scope)
            return
        scope.forceActiveFocus()
        for (let depth = 0; depth < 64 && activeFocusItem && activeFocusItem !== scope; ++depth)
            activeFocusItem.focus = false
        scope.forceActiveFocus()
    }

    // Row context menu. The menu comes from the component given here, or the content's own when none is
    // given (tests may put a probe in); the content makes the popup around it.
    property Component row_context_menu: null
    property var row_context_popup: null

    function close_row_context_menu(): void {
        const held = row_context_popup
        row_context_popup = null
        if (held)
            held.close()
    }

    // Every open menu: a menu yields to a page change, a hide and a hotkey. The palette closes the row menus
    // only: the compact menu is just hidden under it and comes back when it closes.
    function close_menus(): void {
        close_row_menus()
        compact_menu_open = false
    }
    function close_row_menus(): void {
        close_row_context_menu()
        context_menu_open = false
    }

    // The keys once the palette or the shortcut help has closed: the compact menu's when it is open again,
    // else the root scope's.
    function give_keys_to_window(): void {
        const content = scene_loader.item as MainWindowContent
        if (!content || !content.focus_compact_menu())
            focus_root_scope()
    }
    // Escape in the compact menu: it closes, and the keys go back to its button.
    function close_compact_menu(): void {
        compact_menu_open = false
        const content = scene_loader.item as MainWindowContent
        if (content)
            content.focus_compact_menu_button()
    }
    onVisibleChanged: {
        if (visible)
            return
        close_menus()
        // Said by the window shown once at the start; the user has seen it once it is hidden.
        startup_notice_text = ""
    }

    function place_row_context_menu(requested_y: real, bottom_reserve: int): void {
        const position = UiGeometry.row_context_menu_position(width, height, requested_y, bottom_reserve)
        context_menu_x = position.x
        context_menu_y = position.y
    }

    function open_row_context_popup(): void {
        const content = scene_loader.item as MainWindowContent
        if (!content)
            return
        const popup = content.row_context_popup_component.createObject(root)
        close_row_context_menu()
        row_context_popup = popup
        row_context_popup.open()
        focus_context_menu()
        context_menu_open = true
    }

    function focus_context_menu(): void {
        if (row_context_popup)
            row_context_popup.contentItem.forceActiveFocus()
    }

    // `can_copy`: the item has captured data or a result to copy; it enables the menu's copy entry.
    function show_history_context_menu(row_index: int, item_id: string, can_copy: bool, requested_y: real): void {
        hide_history_tooltip()
        history_page.history_selected_index = row_index
        history_menu_row_id = item_id
        close_row_context_menu()
        context_menu_open = false
        context_menu_kind = "history"
        context_menu_item_id = item_id
        context_menu_selected_index = 0
        context_menu_pinned = can_copy
        place_row_context_menu(requested_y, 190)
        open_row_context_popup()
    }

    // `row` is the snippet's row, which holds its record (SnippetRowData) by role; `bottom_reserve` is 190,
    // or 210 on the path that needs the taller limit.
    // var: the row is a SnippetRow, a type of snippets/, which this file does not import.
    function show_snippet_context_menu(row_index: int, row: var, requested_y: real, bottom_reserve: int): void {
        snippets_page.snippet_selected_index = row_index
        close_row_context_menu()
        context_menu_open = false
        context_menu_kind = "snippet"
        context_menu_item_id = row.snippet_id
        context_menu_selected_index = 0
        context_menu_snippet_title = row.title
        context_menu_snippet_group = row.group
        context_menu_snippet_memo = row.memo
        context_menu_snippet_format = row.format_label
        context_menu_snippet_extra = row.text
        context_menu_snippet_flag1 = row.has_text
        context_menu_snippet_flag2 = row.has_non_text_content
        context_menu_pinned = row.has_content
        place_row_context_menu(requested_y, bottom_reserve)
        open_row_context_popup()
    }

    // The theme switch of the navigation is the palette's theme command: the logic saves the settings as last
    // saved with only the theme turned over, so edits pending on the settings page are neither saved nor lost.
    function toggle_theme_and_save(): void {
        execute_command_requested("system:theme")
    }

    // History tooltip, called by the history rows as the pointer comes and goes. The rows do not hold the
    // items' texts: the text is asked for here, and shows (capped, so that a huge item never reaches the
    // tooltip or its accessible label) once the logic has read it.
    // var: the image is the row's image value, which QML has no type for.
    function show_history_tooltip(item_id: string, has_image: bool, image: var, thumbnail_state: string, row_index: int,
                                  scroll_offset: real): void {
        history_tooltip_hide_pending = false
        history_tooltip_text = item_id
        history_page.raise_history_tooltip_requested(item_id)
        history_tooltip_has_image = has_image
        history_tooltip_image = image
        history_tooltip_image_state = thumbnail_state
        const frame = NavigationRules.history_tooltip_frame(width, height, row_index, scroll_offset)
        history_tooltip_x = frame.x
        history_tooltip_y = frame.y
    }

    // A press on a row takes its tooltip away at once; it comes back only when the pointer comes onto a row anew.
    function hide_history_tooltip(): void {
        history_tooltip_hide_pending = false
        history_tooltip_text = ""
    }

    function release_history_tooltip(item_id: string): void {
        if (item_id === history_tooltip_text)
            history_tooltip_hide_pending = true
    }

    // Change reactions: each runs once after its watched value has really changed (see ChangeReaction).
    ChangeReaction {
        watched: root.current_page
        onReacted: {
            root.close_menus()
            root.notification_visible = false
            root.kept_scroll_offsets = ({})
        }
    }
    ChangeReaction {
        watched: root.command_palette.command_palette_visible
        onReacted: {
            const palette_model = root.command_palette
            if (palette_model.command_palette_visible) {
                root.close_row_menus()
                // A reopened palette keeps its search text; the list is rebuilt for that text, so it follows
                // what changed meanwhile, and the rebuild selects its first row: Return at once never runs the
                // command of the last opening again.
                palette_model.raise_command_palette_query_changed(palette_model.command_palette_query)
            } else if (!root.shortcut_help_visible && !root.focus_list_on_show) {
                // A list page shown by the hotkey that closed the palette takes the keys itself.
                root.give_keys_to_window()
            }
        }
    }
    ChangeReaction {
        watched: root.custom_ai_page.custom_ai_editor_visible
        onReacted: {
            if (!root.custom_ai_page.custom_ai_editor_visible && root.current_page === "settings")
                root.settings_focus_target = ReactionRules.settings_focus_target_after_editor(
                            "custom-ai", root.custom_ai_editor_command_id)
        }
    }
    ChangeReaction {
        watched: root.history_page.history_selected_index
        onReacted: {
            root.history_menu_row_id = ""
            root.history_scroll_request = root.history_page.history_selected_index
        }
    }
    ChangeReaction {
        watched: root.macro_editor_page.macro_editor_visible
        onReacted: {
            const editor = root.macro_editor_page
            if (!editor.macro_editor_visible) {
                editor.host_api_dialog_visible = false
                editor.host_api_button_focus_request = false
            }
            editor.macro_authoring_generation = ReactionRules.next_authoring_generation(editor.macro_authoring_generation)
            if (!editor.macro_editor_visible && root.current_page === "settings")
                root.settings_focus_target = ReactionRules.settings_focus_target_after_editor(
                            "macro", editor.macro_editor_definition_id)
        }
    }
    ChangeReaction {
        watched: root.theme_mode
        onReacted: root.ui_palette.palette_color_scheme = ReactionRules.palette_scheme_for_theme_mode(root.theme_mode)
    }
    ChangeReaction {
        watched: root.ai_settings_page.ai_text_provider_name
        onReacted: root.ai_settings_page.ai_text_provider_index =
                   ReactionRules.text_provider_index_for_name(root.ai_settings_page.ai_text_provider_name)
    }
    ChangeReaction {
        watched: root.settings_page.theme_name
        onReacted: root.theme_index = ReactionRules.theme_index_for_name(root.settings_page.theme_name)
    }
    ChangeReaction {
        watched: root.shortcut_help_visible
        onReacted: {
            if (!root.shortcut_help_visible && !root.shortcut_help_from_palette
                    && !root.command_palette.command_palette_visible)
                root.give_keys_to_window()
        }
    }
    ChangeReaction {
        watched: root.snippets_page.snippet_editor_visible
        onReacted: {
            root.snippets_page.snippet_editor_error = ""
            if (!root.snippets_page.snippet_editor_visible && root.snippets_page.snippet_dialog_target_id === "") {
                if (root.snippets_page.snippet_editor_id !== "") {
                    root.snippets_page.snippet_dialog_target_id = root.snippets_page.snippet_editor_id
                    root.snippets_page.snippet_dialog_mode = "edit"
                } else {
                    root.snippet_new_focus_request = true
                }
            }
        }
    }
    ChangeReaction {
        watched: root.status_text
        onReacted: {
            root.notification_visible = ReactionRules.status_text_shows_notification(root.status_text)
            // A new message gets its whole time, also when the notice was still up for an older one.
            if (root.notification_visible)
                notification_timer.restart()
        }
    }

    Timer {
        id: notification_timer
        objectName: "notification_timer"
        interval: 6000
        running: root.notification_visible
        onTriggered: root.notification_visible = false
    }
    Timer {
        objectName: "snippet_editor_opener"
        interval: 1
        running: root.snippet_editor_open_pending
        onTriggered: {
            root.snippet_editor_open_pending = false
            root.snippets_page.snippet_editor_visible = true
        }
    }
    Timer {
        objectName: "tooltip_hider"
        interval: 60
        running: root.history_tooltip_hide_pending
        onTriggered: {
            if (root.history_tooltip_hide_pending) {
                root.history_tooltip_hide_pending = false
                root.history_tooltip_text = ""
            }
        }
    }

}
