import QtQuick
import "Icons.js" as Icons

// Row context menu entry of a history row: sends the item to the transform page.
RowContextMenuEntry {
    objectName: "context-menu-secondary"
    index: 1
    text: "変換画面へ送る"
    trailing_text: "Ctrl+Enter"
    icon: Icons.send_to_transform
}
