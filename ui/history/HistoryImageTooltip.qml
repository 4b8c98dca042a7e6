import QtQuick
import Rararodar.Ui
import ".."

// The history tooltip's image, fitted whole inside a 12 px margin.
ImageView {
    required property MainWindow main_window
    objectName: "history-image-tooltip"
    x: 12
    y: 12
    width: Math.min(main_window.width - 32, 500) - 24
    height: Math.min(main_window.height - 48, 300) - 24
    image: main_window.history_tooltip_image
    Accessible.role: Accessible.Graphic
    Accessible.name: "履歴画像プレビュー"
}
