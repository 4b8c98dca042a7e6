import QtQuick
import Rararodar.Ui
import ".."

// The preview box next to a hovered history row: the item's text, its image, or the image's load
// state. It keeps what was passed when it was shown; the window's tooltip functions fill it.
Item {
    id: tooltip
    required property MainWindow main_window
    readonly property bool dark: main_window.ui_palette.palette_dark
    readonly property real box_width: Math.min(main_window.width - 32, 500)
    readonly property real box_height: Math.min(main_window.height - 48, 300)
    readonly property bool has_image: main_window.history_tooltip_has_image
    readonly property bool image_ready: main_window.history_tooltip_image_state === "ready"

    objectName: "history_tooltip_box"
    x: main_window.history_tooltip_x
    y: main_window.history_tooltip_y
    width: box_width
    height: box_height
    clip: true

    Rectangle {
        id: frame
        objectName: "history-content-tooltip"
        anchors.fill: parent
        color: tooltip.main_window.ui_palette.palette_surface
        border.width: 1
        border.color: tooltip.main_window.ui_palette.palette_border
        radius: 6
        Accessible.role: Accessible.Grouping
        Accessible.name: tooltip.has_image ? "履歴画像プレビュー" : tooltip.main_window.history_tooltip_format_text

        Loader {
            active: tooltip.has_image && tooltip.image_ready
            sourceComponent: HistoryImageTooltip { main_window: tooltip.main_window }
        }
        Loader {
            active: tooltip.has_image && !tooltip.image_ready
            sourceComponent: HistoryImageTooltipState { main_window: tooltip.main_window }
        }
        Loader {
            active: !tooltip.has_image
            sourceComponent: HistoryContentTooltipText { main_window: tooltip.main_window }
        }
    }
}
