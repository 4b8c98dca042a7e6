import QtQuick
import "Icons.js" as Icons

// Row context menu entry of a snippet row: previews the snippet.
RowContextMenuEntry {
    objectName: "context-menu-secondary"
    index: 1
    text: "プレビュー"
    trailing_text: ""
    icon: Icons.preview
}
