import QtQuick
import "Icons.js" as Icons

// Row context menu entry of a snippet row: opens the snippet editor.
RowContextMenuEntry {
    objectName: "context-menu-tertiary"
    index: 2
    text: "編集"
    trailing_text: ""
    icon: Icons.edit
}
