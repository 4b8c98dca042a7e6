import QtQuick
import QtQuick.Controls
import QtQuick.Shapes
import Rararodar.Ui

// The main window: frameless, resizable from a 6 px border, with the drag bar, the navigation, the page
// area and the 30 conditional slots that pages, overlays and dialogs fill. A slot holds an instance
// exactly while its condition holds; a slot whose component has not been given stays empty.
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
    color: ui_palette.palette_dark ? "#202020" : "#F0F0F0"
    font.family: content_font_family
    font.pixelSize: 14

    readonly property int resize_border_width: 6
    readonly property var page_slots: [update_page_slot, home_page_slot, settings_page_slot, about_page_slot,
        history_page_slot, snippets_page_slot, update_page_filler_slot]

    page_layout_cache: {
        const cells = []
        for (const slot of page_slots) {
            if (slot.item)
                cells.push(page_layout_info(slot.item))
        }
        return BoxLayout.solve(cells, page_area_height, 12, 12)
    }

    function page_layout_info(page) {
        return {
            minimum: page.layout_minimum_height !== undefined ? page.layout_minimum_height : 0,
            preferred: page.layout_preferred_height !== undefined ? page.layout_preferred_height : page.implicitHeight,
            maximum: page.layout_maximum_height !== undefined ? page.layout_maximum_height : Infinity,
            stretch: page.layout_stretch !== undefined ? page.layout_stretch : 0
        }
    }

    // Position of a page slot's entry in page_layout_cache, or -1 while the slot has no instance.
    function page_cache_position(slot) {
        let position = 0
        for (const other of page_slots) {
            if (other === slot)
                return slot.item ? position : -1
            if (other.item)
                position += 1
        }
        return -1
    }

    component PageSlot: Loader {
        readonly property int cache_position: root.page_cache_position(this)
        x: 12
        width: root.page_area_width - 24
        y: cache_position >= 0 && root.page_layout_cache.length > 2 * cache_position + 1
           ? root.page_layout_cache[2 * cache_position] : 0
        height: cache_position >= 0 && root.page_layout_cache.length > 2 * cache_position + 1
                ? root.page_layout_cache[2 * cache_position + 1] : 0
    }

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
            text: root.localize_text(root.status_text)
            color: root.ui_palette.palette_text
            // The accessible id is the object name; Qt 6.4 has no live-region setting.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Loader { objectName: "slot_1_MacroTestRunButton"; active: root.test_owned_root_active }
    Loader { objectName: "slot_2_MacroTestRunInput"; active: root.test_owned_root_active }

    FocusScope {
        id: root_focus_scope
        objectName: "root_focus_scope"
        x: 0
        y: 0
        width: root.width
        height: root.height
        focus: true
        activeFocusOnTab: true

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
                width: root.width
                height: 24
                color: root.ui_palette.palette_dark ? "#2B2B2B" : "#FFFFFF"
                Accessible.role: Accessible.Grouping
                Accessible.name: "ドラッグしてウィンドウを移動"

                Shape {
                    objectName: "drag_bar_grip"
                    x: (root.width - 18) / 2
                    y: 3
                    width: 18
                    height: 18
                    Accessible.role: Accessible.Graphic
                    ShapePath {
                        strokeColor: root.ui_palette.palette_text
                        strokeWidth: 1.6
                        fillColor: "transparent"
                        capStyle: ShapePath.RoundCap
                        joinStyle: ShapePath.RoundJoin
                        scale: Qt.size(18 / 24, 18 / 24)
                        PathSvg { path: "M12 2v20 M2 12h20 M9 5l3-3 3 3 M9 19l3 3 3-3 M5 9l-3 3 3 3 M19 9l3 3-3 3" }
                    }
                }

                MouseArea {
                    objectName: "drag_area"
                    anchors.fill: parent
                    cursorShape: Qt.SizeAllCursor
                    enabled: !root.modal_overlay_open
                    acceptedButtons: Qt.LeftButton
                    onPressed: root.window_drag_started()
                }
            }

            Loader { objectName: "slot_3_NavigationBar"; active: !root.compact_navigation }

            Item {
                id: page_area
                objectName: "page_area"
                x: root.compact_navigation ? 0 : 100
                y: 24
                width: root.page_area_width
                height: root.height - 24

                // While the keyboard help is shown the pages are clipped away and get no pointer input.
                Item {
                    objectName: "page_visibility_wrapper"
                    x: 0
                    y: 0
                    width: 0
                    height: 0
                    clip: root.shortcut_help_visible

                    Item {
                        objectName: "page_container"
                        x: 0
                        y: 0
                        width: root.page_area_width
                        height: root.height - 24

                        PageSlot { id: update_page_slot; objectName: "slot_4_UpdatePage"; active: root.current_page === "update" }
                        PageSlot { id: home_page_slot; objectName: "slot_5_HomePage"; active: root.current_page === "home" }
                        PageSlot { id: settings_page_slot; objectName: "slot_6_SettingsPage"; active: root.current_page === "settings" }
                        PageSlot { id: about_page_slot; objectName: "slot_7_AboutPage"; active: root.current_page === "about" }
                        PageSlot { id: history_page_slot; objectName: "slot_8_HistoryPage"; active: root.current_page === "history" }
                        PageSlot { id: snippets_page_slot; objectName: "slot_9_SnippetsPage"; active: root.current_page === "snippets" }
                        PageSlot {
                            id: update_page_filler_slot
                            objectName: "slot_10_UpdatePageFiller"
                            active: root.current_page === "update"
                            source: "UpdatePageFiller.qml"
                        }
                    }
                }

                Loader { objectName: "slot_11_JsonMarkdownPreviewDialog"; active: root.json_markdown_preview_visible }
                Loader { objectName: "slot_12_CommandPalette"; active: root.command_palette_visible }
                Loader { objectName: "slot_13_ShortcutHelpOverlay"; active: root.shortcut_help_visible }
            }
        }
    }

    Loader { objectName: "slot_14_NotificationToast"; active: root.notification_visible }
    Loader { objectName: "slot_15_HistoryContentTooltip"; active: root.history_tooltip_text !== "" }
    Loader {
        objectName: "slot_16_CompactNavigationBar"
        active: root.compact_navigation && root.compact_menu_open && !root.command_palette_visible
                && !root.shortcut_help_visible
    }
    Loader { objectName: "slot_17_CompactMenuButton"; active: root.compact_navigation && !root.shortcut_help_visible }
    Loader { objectName: "slot_18_HistoryConfirmDialog"; active: root.history_confirm_mode !== "" }
    Loader { objectName: "slot_19_SnippetDeleteDialog"; active: root.snippet_delete_target_id !== "" }
    Loader { objectName: "slot_20_SnippetEditorDialog"; active: root.snippet_editor_visible }
    Loader { objectName: "slot_21_CustomAiEditorDialog"; active: root.custom_ai_editor_visible }
    Loader { objectName: "slot_22_MacroEditorDialog"; active: root.macro_editor_visible }
    Loader { objectName: "slot_23_SnippetInputDialog"; active: root.snippet_input_dialog_visible }
    Loader { objectName: "slot_24_AiConsentDialog"; active: root.ai_consent_dialog_visible }
    Loader { objectName: "slot_25_MacroApprovalDialog"; active: root.macro_approval_dialog_visible }
    Loader { objectName: "slot_26_HostApiReferenceDialog"; active: root.macro_editor_visible && root.host_api_dialog_visible }
    Loader {
        objectName: "slot_27_SettingsDeleteDialog"
        active: root.custom_ai_delete_target_id !== "" || root.macro_delete_target_id !== ""
    }
    Loader { objectName: "slot_28_NetworkPolicyEditorDialog"; active: root.network_policy_editor_visible }
    Loader { objectName: "slot_29_PolicyDeleteDialog"; active: root.policy_delete_kind !== "" }
    Loader { objectName: "slot_30_LicenseDialog"; active: root.license_dialog_visible }

    Timer {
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
            root.snippet_editor_visible = true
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

    // The resize border: edges and corners hand the resize to the window system.
    component ResizeEdge: MouseArea {
        required property int edges
        acceptedButtons: Qt.LeftButton
        onPressed: root.startSystemResize(edges)
    }
    ResizeEdge { edges: Qt.TopEdge; x: root.resize_border_width; y: 0; width: root.width - 2 * root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeVerCursor }
    ResizeEdge { edges: Qt.BottomEdge; x: root.resize_border_width; y: root.height - root.resize_border_width; width: root.width - 2 * root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeVerCursor }
    ResizeEdge { edges: Qt.LeftEdge; x: 0; y: root.resize_border_width; width: root.resize_border_width; height: root.height - 2 * root.resize_border_width; cursorShape: Qt.SizeHorCursor }
    ResizeEdge { edges: Qt.RightEdge; x: root.width - root.resize_border_width; y: root.resize_border_width; width: root.resize_border_width; height: root.height - 2 * root.resize_border_width; cursorShape: Qt.SizeHorCursor }
    ResizeEdge { edges: Qt.TopEdge | Qt.LeftEdge; x: 0; y: 0; width: root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeFDiagCursor }
    ResizeEdge { edges: Qt.TopEdge | Qt.RightEdge; x: root.width - root.resize_border_width; y: 0; width: root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeBDiagCursor }
    ResizeEdge { edges: Qt.BottomEdge | Qt.LeftEdge; x: 0; y: root.height - root.resize_border_width; width: root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeBDiagCursor }
    ResizeEdge { edges: Qt.BottomEdge | Qt.RightEdge; x: root.width - root.resize_border_width; y: root.height - root.resize_border_width; width: root.resize_border_width; height: root.resize_border_width; cursorShape: Qt.SizeFDiagCursor }

    Component.onCompleted: root_focus_scope.forceActiveFocus()
}
