import QtQuick
import "../controls/Icons.js" as Icons
import "../controls"

// Row context menu entry of a history row: pins or unpins the item.
RowContextMenuEntry {
    objectName: "context-menu-tertiary"
    index: 2
    text: "ピン留めを切り替え"
    trailing_text: ""
    icon: Icons.pin
}
