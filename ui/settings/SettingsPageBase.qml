import QtQuick
import Rararodar.Ui
import ".."

// What the settings page's sections see of the page: the window, the model, the palette, the column and
// whether a dialog holds the controls. The sections name this type, not SettingsPage, which builds them
// and so cannot be named by them.
Item {
    required property MainWindow main_window
    required property SettingsPageProperties page

    readonly property real layout_minimum_height: 0
    readonly property real layout_stretch: 1

    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property color foreground: main_window.ui_palette.palette_text
    readonly property var colors: SettingsGeometry.colors(dark)
    readonly property var column_geometry: SettingsGeometry.column(width)
    // Any modal dialog of the window (every settings dialog among them) locks the page's controls and
    // holds back its focus requests.
    readonly property bool dialog_open: main_window.modal_overlay_open
    readonly property bool controls_enabled: !dialog_open

    // Page-local state of the font field and its candidate list, which reads and writes it.
    property bool font_candidates_open: false
    property int font_candidate_index: -1
    property int font_candidate_focus_index: -1
    property real font_candidate_scroll: 0
    property bool font_blur_pending: false
}
