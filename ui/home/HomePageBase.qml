import QtQuick
import Rararodar.Ui
import ".."

// What the home page's parts see of the page: its model, the window, the palette and the pane geometry.
// The parts name this type, not HomePage, which builds them and so cannot be named by them.
Item {
    required property HomePageProperties page
    required property MainWindow main_window
    // While the window is being torn down the references are gone and every input reads as its default.
    readonly property bool connected: main_window !== null && main_window !== undefined && page !== null

    // Layout information for the main window's page column.
    readonly property real layout_minimum_height: 0
    readonly property real layout_preferred_height: 0
    readonly property real layout_stretch: 1

    readonly property string selected_clipboard_format: connected ? page.preview_format : ""
    readonly property bool clipboard_has_text: connected && page.clipboard_has_text
    readonly property bool clipboard_has_html: connected && page.clipboard_has_html
    readonly property bool clipboard_has_image: connected && page.clipboard_has_image
    readonly property bool clipboard_has_files: connected && page.clipboard_has_files
    readonly property bool rich_preview_available: connected && page.rich_preview_available
    readonly property bool color_detected: connected && page.color_preview_available
    readonly property string clipboard_detail_text: connected ? page.preview_detail_text : ""
    readonly property string capability_status_text: connected ? main_window.runtime_availability_text : ""
    readonly property string history_notice_text: connected ? main_window.history_notice_text : ""
    readonly property string startup_notice_text: connected ? main_window.startup_notice_text : ""
    readonly property bool smart_actions_running: connected && main_window.smart_actions_running
    readonly property string smart_actions_status_text: connected ? main_window.smart_actions_status_text : ""
    readonly property int transformation_scroll_index: connected ? page.transformation_scroll_index : -1
    readonly property real home_split_fraction: connected ? main_window.home_split_fraction : 0.5
    readonly property real home_stack_fraction: connected ? main_window.home_stack_fraction : 0.46

    readonly property bool dark: connected && main_window.ui_palette ? main_window.ui_palette.palette_dark : false
    readonly property color foreground: WindowPalette.of(Window.window).palette_text
    readonly property color muted_foreground: WindowPalette.of(Window.window).palette_subtle_border
    readonly property color control_background: WindowPalette.of(Window.window).palette_control_fill
    readonly property color accent: WindowPalette.of(Window.window).palette_accent
    readonly property color on_accent: WindowPalette.of(Window.window).palette_accent_foreground

    function localize(text: string): string {
        return connected ? main_window.localize_text(text) : ""
    }

    readonly property real page_content_width: connected ? main_window.page_area_width - 24 : width
    readonly property real side_by_side_fraction: HomeGeometry.effective_share(false, page_content_width, home_split_fraction)
    readonly property real stacked_fraction: HomeGeometry.effective_share(true, height, home_stack_fraction)
    readonly property var panes: HomeGeometry.panes(page_content_width, height, side_by_side_fraction, stacked_fraction)
    readonly property bool wide_layout: panes.wide
    readonly property real side_by_side_preview_width: panes.side_by_side_preview_width
    readonly property real preview_pane_width: panes.preview_width
    readonly property real preview_pane_height: panes.preview_height
    readonly property real actions_pane_x: panes.actions_x
    readonly property real actions_pane_y: panes.actions_y
    readonly property real actions_pane_width: panes.actions_width
    readonly property real actions_pane_height: panes.actions_height

    readonly property int available_format_count: (clipboard_has_text ? 1 : 0) + (clipboard_has_html ? 1 : 0)
                                                  + (clipboard_has_image ? 1 : 0) + (clipboard_has_files ? 1 : 0)
}
