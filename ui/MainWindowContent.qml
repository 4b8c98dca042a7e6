import QtQuick
import QtQuick.Controls
import Rararodar.Ui
import "controls/Icons.js" as Icons
import "controls"
import "window"

// The main window's content: the drag bar, the navigation, the page area and the 30 conditional slots that
// pages, overlays and dialogs fill. A slot holds an instance exactly while its condition holds.
// `main_window` is the window (MainWindow.qml), whose properties hold every value shown here. The root
// is a control so that the controls inside take the content font from it.

Control {
    id: content
    // The window whose loader makes the content: the loader's scope names it root. Read through this
    // typed property, a misspelt member of the window is found before the program runs.
    readonly property MainWindow main_window: root // qmllint disable unqualified
    font.family: main_window.content_font_family
    font.pixelSize: 14
    padding: 0
    hoverEnabled: false

    // A slot whose file is compiled the first time the slot holds an instance, so that a show compiles only
    // what it draws. The instance gets the window as its main_window, and a page with a model of its own
    // also gets that model as its page.
    component FileSlot: Loader {
        property string file: ""
        property QtObject page_model: null
        // The window as the loader's scope names it, typed so that the slots' reads of it are checked.
        readonly property MainWindow main_window: root // qmllint disable unqualified
        Component.onCompleted: if (file !== "")
            setSource(file, page_model ? {main_window: main_window, page: page_model} : {main_window: main_window})
    }

    // A slot drawn above the root scope but part of the window's keyboard: the keys its controls leave
    // reach the window-wide layer as if the root scope had them.
    component KeySlot: FileSlot {
        Keys.onPressed: (event) => main_window.main_window_key_pressed(event)
    }

    component PageSlot: FileSlot {
        readonly property int cache_position: main_window.page_cache_position(this)
        x: 12
        width: main_window.page_area_width - 24
        y: cache_position >= 0 && main_window.page_layout_cache.length > 2 * cache_position + 1
           ? main_window.page_layout_cache[2 * cache_position] : 0
        height: cache_position >= 0 && main_window.page_layout_cache.length > 2 * cache_position + 1
                ? main_window.page_layout_cache[2 * cache_position + 1] : 0
    }

    // The resize border: edges and corners hand the resize to the window system.
    component ResizeEdge: MouseArea {
        required property int edges
        readonly property MainWindow main_window: root // qmllint disable unqualified
        acceptedButtons: Qt.LeftButton
        onPressed: main_window.startSystemResize(edges)
    }

    // The row context menu's popup, placed at the window's right side; it holds the keyboard focus while
    // open. Its menu is the window's row_context_menu when one is given.
    component RowContextPopup: Popup {
        id: popup
        objectName: "row_context_menu_popup"
        parent: Overlay.overlay
        readonly property MainWindow main_window: root // qmllint disable unqualified
        x: popup.main_window.context_menu_x
        y: popup.main_window.context_menu_y
        font.family: popup.main_window.content_font_family
        font.pixelSize: 14
        padding: 0
        modal: false
        focus: true
        closePolicy: Popup.CloseOnPressOutside
        background: Item {}
        // The popup is made when it opens, so building its content at once costs nothing.
        contentItem: FocusScope { // qmllint disable deferred-property-id
            objectName: "row_context_menu_focus"
            implicitWidth: menu_loader.implicitWidth
            implicitHeight: menu_loader.implicitHeight
            Loader {
                id: menu_loader
                objectName: "row_context_menu"
                width: parent.width
                sourceComponent: popup.main_window.row_context_menu ? popup.main_window.row_context_menu : default_row_context_menu
                focus: true
            }
        }
        onClosed: {
            if (popup.main_window.row_context_popup === popup) {
                popup.main_window.row_context_popup = null
                popup.main_window.context_menu_open = false
            }
            popup.destroy()
        }
    }
    readonly property Component row_context_popup_component: Component { RowContextPopup {} }
    Component {
        id: default_row_context_menu
        RowContextMenu { main_window: content.main_window }
    }

    readonly property Item focus_scope: root_focus_scope
    // Gives the keys to the open compact menu's first entry; false while no compact menu is shown.
    function focus_compact_menu(): bool {
        const menu = compact_navigation_slot.item as CompactNavigationBar
        if (menu)
            menu.focus_first_entry()
        return menu !== null
    }
    function focus_compact_menu_button(): void {
        const button = compact_menu_button_slot.item as AppButton
        if (button)
            button.take_focus()
    }
    // Moves the keys from one end of the root scope's chain to the control next to the other end; to the
    // root scope itself when the chain holds no control.
    // var: the lint of Qt 6.4 crashes on this body's call through a typed Item.
    function ring_step(from: var, forward: bool, reason: int): void {
        const next = from.nextItemInFocusChain(forward)
        if (!next || next === ring_start || next === ring_end) {
            content.main_window.focus_root_scope()
            return
        }
        const control = next as AppButton
        if (control)
            control.take_focus()
        else
            next.forceActiveFocus(reason)
    }
    readonly property var page_slots: [update_page_slot, home_page_slot, settings_page_slot,
        about_page_slot, history_page_slot, snippets_page_slot, update_page_filler_slot]
    focus: true

    // Status announcer: invisible, for assistive technology.
    Item {
        objectName: "status_announcer"
        x: 0
        y: 0
        width: 1
        height: 1
        opacity: 0
        Text {
            objectName: "status-text"
            width: 1
            height: 1
            text: content.main_window.localize_text(content.main_window.status_text)
            textFormat: Text.PlainText
            color: content.main_window.ui_palette.palette_text
            // The accessible id is the object name. Qt 6.4 has no live regions: each new text is
            // announced through a name-changed event.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.onNameChanged: AccessibleAnnouncer.name_changed(this)
        }
    }

    // Test automation controls exist only in the test build.
    Loader {
        objectName: "slot_1_MacroTestRunButton"
        active: content.main_window.test_owned_root_active
        source: BuildFeatures.test_controls ? "macro/MacroTestRunButton.qml" : ""
    }
    Loader {
        objectName: "slot_2_MacroTestRunInput"
        active: content.main_window.test_owned_root_active
        source: BuildFeatures.test_controls ? "macro/MacroTestRunInput.qml" : ""
    }

    FocusScope {
        id: root_focus_scope
        objectName: "root_focus_scope"
        x: 0
        y: 0
        width: content.main_window.width
        height: content.main_window.height
        focus: true
        activeFocusOnTab: true
        Keys.onPressed: (event) => {
            // Held by the scope itself (after a show, a click on the page, a closed dialog), the keys have no place
            // in the ring yet: Tab starts it at its first control, Shift+Tab at its last. Left to the focus chain,
            // Tab would reach the ring's start first and be taken for a Shift+Tab from the first control.
            const tab = event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab
            if (tab && content.main_window.activeFocusItem === root_focus_scope
                    && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier))) {
                const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)
                content.ring_step(forward ? ring_start : ring_end, forward,
                                  forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
                event.accepted = true
                return
            }
            content.main_window.main_window_key_pressed(event)
        }

        Item {
            id: ring_start
            objectName: "root_ring_start"
            activeFocusOnTab: true
            onActiveFocusChanged: if (activeFocus) content.ring_step(ring_end, false, Qt.BacktabFocusReason)
        }
        Item {
            id: content_holder
            objectName: "content_holder"
            anchors.fill: parent

            // A click in the content gives the keyboard focus back to the root scope unless a focusable
            // element inside takes it.
            TapHandler {
                onTapped: if (!root_focus_scope.activeFocus) root_focus_scope.forceActiveFocus()
            }

            Rectangle {
                id: drag_bar
                objectName: "window-drag-bar"
                x: 0
                y: 0
                width: content.main_window.width
                height: 24
                color: content.main_window.ui_palette.palette_surface
                Accessible.role: Accessible.Grouping
                Accessible.name: "ドラッグしてウィンドウを移動"

                AppIcon {
                    objectName: "drag_bar_grip"
                    x: (content.main_window.width - 18) / 2
                    y: 3
                    size: 18
                    path: Icons.move_grip
                    stroke_color: content.main_window.ui_palette.palette_text
                }

                MouseArea {
                    objectName: "drag_area"
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    enabled: !content.main_window.modal_overlay_open
                    acceptedButtons: Qt.LeftButton
                    onPressed: content.main_window.window_drag_started()
                }
            }

            // Over the drag bar's left end, and the first stop of the Tab ring, as the navigation bar is in the
            // full layout.
            FileSlot {
                id: compact_menu_button_slot
                objectName: "slot_17_CompactMenuButton"
                active: content.main_window.compact_navigation && !content.main_window.shortcut_help_visible
                file: "controls/CompactMenuButton.qml"
            }
            FileSlot {
                objectName: "slot_3_NavigationBar"
                active: !content.main_window.compact_navigation
                file: "window/NavigationBar.qml"
            }

            Item {
                id: page_area
                objectName: "page_area"
                x: content.main_window.compact_navigation ? 0 : 100
                y: 24
                width: content.main_window.page_area_width
                height: content.main_window.height - 24

                // While the keyboard help is shown the pages are clipped away and get no pointer input.
                Item {
                    objectName: "page_visibility_wrapper"
                    x: 0
                    y: 0
                    width: 0
                    height: 0
                    clip: content.main_window.shortcut_help_visible

                    Item {
                        objectName: "page_container"
                        x: 0
                        y: 0
                        width: content.main_window.page_area_width
                        height: content.main_window.height - 24

                        PageSlot {
                            id: update_page_slot
                            objectName: "slot_4_UpdatePage"
                            active: content.main_window.current_page === "update"
                            page_model: content.main_window.update_page
                            file: "window/UpdatePage.qml"
                        }
                        PageSlot {
                            id: home_page_slot
                            objectName: "slot_5_HomePage"
                            active: content.main_window.current_page === "home"
                            page_model: content.main_window.home_page
                            file: "home/HomePage.qml"
                        }
                        PageSlot {
                            id: settings_page_slot
                            objectName: "slot_6_SettingsPage"
                            active: content.main_window.current_page === "settings"
                            page_model: content.main_window.settings_page
                            file: "settings/SettingsPage.qml"
                        }
                        PageSlot {
                            id: about_page_slot
                            objectName: "slot_7_AboutPage"
                            active: content.main_window.current_page === "about"
                            file: "window/AboutPage.qml"
                        }
                        PageSlot {
                            id: history_page_slot
                            objectName: "slot_8_HistoryPage"
                            // Kept by its lifetime, the page lives with the content, hidden while another page shows.
                            active: content.main_window.history_page_lifetime !== null
                                    || content.main_window.current_page === "history"
                            visible: content.main_window.current_page === "history"
                            // The page shows alone, and hidden it keeps that place: a list whose size
                            // changes lets go of the row items it kept for reuse.
                            y: 12
                            height: Math.max(0, content.main_window.page_area_height - 24)
                            page_model: content.main_window.history_page
                            file: "history/HistoryPage.qml"
                        }
                        PageSlot {
                            id: snippets_page_slot
                            objectName: "slot_9_SnippetsPage"
                            active: content.main_window.current_page === "snippets"
                            page_model: content.main_window.snippets_page
                            file: "snippets/SnippetsPage.qml"
                        }
                        PageSlot {
                            id: update_page_filler_slot
                            objectName: "slot_10_UpdatePageFiller"
                            active: content.main_window.current_page === "update"
                            source: "window/UpdatePageFiller.qml"
                        }
                    }
                }

                FileSlot {
                    objectName: "slot_12_CommandPalette"
                    active: content.main_window.command_palette.command_palette_visible
                    page_model: content.main_window.command_palette
                    file: "window/CommandPalette.qml"
                }
                FileSlot {
                    objectName: "slot_13_ShortcutHelpOverlay"
                    active: content.main_window.shortcut_help_visible
                    file: "window/ShortcutHelpOverlay.qml"
                }
            }
        }
        // The page's last control hands Tab on to the first of the chain, the navigation; the first hands
        // Shift+Tab to the last. Without these two stops the chain runs out of the scope and back into it,
        // and the scope gives the keys straight back to the control they left.
        Item {
            id: ring_end
            objectName: "root_ring_end"
            activeFocusOnTab: true
            onActiveFocusChanged: if (activeFocus) content.ring_step(ring_start, true, Qt.TabFocusReason)
        }
    }

    FileSlot {
        objectName: "slot_14_NotificationToast"
        active: content.main_window.notification_visible
        file: "window/NotificationToast.qml"
    }
    FileSlot {
        objectName: "slot_15_HistoryContentTooltip"
        active: content.main_window.history_tooltip_text !== ""
        file: "history/HistoryContentTooltip.qml"
    }
    KeySlot {
        id: compact_navigation_slot
        objectName: "slot_16_CompactNavigationBar"
        active: content.main_window.compact_navigation && content.main_window.compact_menu_open && !content.main_window.command_palette.command_palette_visible
                && !content.main_window.shortcut_help_visible
        file: "window/CompactNavigationBar.qml"
    }
    FileSlot {
        objectName: "slot_11_JsonMarkdownPreviewDialog"
        active: content.main_window.home_page.json_markdown_preview_visible
        file: "home/JsonMarkdownPreviewDialog.qml"
    }
    FileSlot {
        objectName: "slot_18_HistoryConfirmDialog"
        active: content.main_window.history_confirm_mode !== ""
        file: "history/HistoryConfirmDialog.qml"
    }
    FileSlot {
        objectName: "slot_19_SnippetDeleteDialog"
        active: content.main_window.snippets_page.snippet_delete_target_id !== ""
        page_model: content.main_window.snippets_page
        file: "snippets/SnippetDeleteDialog.qml"
    }

    FileSlot {
        objectName: "slot_20_SnippetEditorDialog"
        active: content.main_window.snippets_page.snippet_editor_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.snippets_page
        file: "snippets/SnippetEditorDialog.qml"
    }
    FileSlot {
        objectName: "slot_21_CustomAiEditorDialog"
        active: content.main_window.custom_ai_page.custom_ai_editor_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.custom_ai_page
        file: "ai/CustomAiEditorDialog.qml"
    }
    FileSlot {
        objectName: "slot_22_MacroEditorDialog"
        active: content.main_window.macro_editor_page.macro_editor_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.macro_editor_page
        file: "macro/MacroEditorDialog.qml"
    }
    FileSlot {
        objectName: "slot_23_SnippetInputDialog"
        active: content.main_window.snippets_page.snippet_input_dialog_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.snippets_page
        file: "snippets/SnippetInputDialog.qml"
    }
    FileSlot {
        objectName: "slot_24_AiConsentDialog"
        active: content.main_window.ai_consent_dialog.ai_consent_dialog_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.ai_consent_dialog
        file: "ai/AiConsentDialog.qml"
    }
    FileSlot {
        objectName: "slot_25_MacroApprovalDialog"
        active: content.main_window.macro_approval_dialog.macro_approval_dialog_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.macro_approval_dialog
        file: "macro/MacroApprovalDialog.qml"
    }
    FileSlot {
        objectName: "slot_26_HostApiReferenceDialog"
        active: content.main_window.macro_editor_page.macro_editor_visible && content.main_window.macro_editor_page.host_api_dialog_visible
        width: content.main_window.width
        height: content.main_window.height
        page_model: content.main_window.macro_editor_page
        file: "macro/HostApiReferenceDialog.qml"
    }
    FileSlot {
        objectName: "slot_27_SettingsDeleteDialog"
        active: content.main_window.custom_ai_page.custom_ai_delete_target_id !== "" || content.main_window.macro_delete_target_id !== ""
        width: content.main_window.width
        height: content.main_window.height
        file: "settings/SettingsDeleteDialog.qml"
    }

    FileSlot {
        objectName: "slot_28_NetworkPolicyEditorDialog"
        active: content.main_window.macro_page.network_policy_editor_visible
        page_model: content.main_window.macro_page
        width: content.main_window.width
        height: content.main_window.height
        file: "macro/NetworkDestinationEditorDialog.qml"
    }
    FileSlot {
        objectName: "slot_29_PolicyDeleteDialog"
        active: content.main_window.policy_delete_kind !== ""
        page_model: content.main_window.macro_page
        width: content.main_window.width
        height: content.main_window.height
        file: "macro/PolicyDeleteDialog.qml"
    }
    FileSlot {
        objectName: "slot_30_LicenseDialog"
        active: content.main_window.license_dialog_visible
        width: content.main_window.width
        height: content.main_window.height
        file: "dialogs/LicenseDialog.qml"
    }

    ResizeEdge { edges: Qt.TopEdge; x: content.main_window.resize_border_width; y: 0; width: content.main_window.width - 2 * content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeVerCursor }
    ResizeEdge { edges: Qt.BottomEdge; x: content.main_window.resize_border_width; y: content.main_window.height - content.main_window.resize_border_width; width: content.main_window.width - 2 * content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeVerCursor }
    ResizeEdge { edges: Qt.LeftEdge; x: 0; y: content.main_window.resize_border_width; width: content.main_window.resize_border_width; height: content.main_window.height - 2 * content.main_window.resize_border_width; cursorShape: Qt.SizeHorCursor }
    ResizeEdge { edges: Qt.RightEdge; x: content.main_window.width - content.main_window.resize_border_width; y: content.main_window.resize_border_width; width: content.main_window.resize_border_width; height: content.main_window.height - 2 * content.main_window.resize_border_width; cursorShape: Qt.SizeHorCursor }
    ResizeEdge { edges: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeFDiagCursor }
    ResizeEdge { edges: Qt.TopEdge | Qt.RightEdge; x: content.main_window.width - content.main_window.resize_border_width; y: 0; width: content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeBDiagCursor }
    ResizeEdge { edges: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: content.main_window.height - content.main_window.resize_border_width; width: content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeBDiagCursor }
    ResizeEdge { edges: Qt.BottomEdge | Qt.RightEdge; x: content.main_window.width - content.main_window.resize_border_width; y: content.main_window.height - content.main_window.resize_border_width; width: content.main_window.resize_border_width; height: content.main_window.resize_border_width; cursorShape: Qt.SizeFDiagCursor }

    Component.onCompleted: root_focus_scope.forceActiveFocus()
}
