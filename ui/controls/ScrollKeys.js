.pragma library

// Moves a flickable's view to `y`, kept inside its content.
function scroll_to(view, y) {
    view.contentY = Math.max(0, Math.min(Math.max(0, view.contentHeight - view.height), y))
}

// Scrolls `view` for the arrows, Page Up and Down, Home and End; whether `key` was one of them.
function scroll_by_key(view, key) {
    switch (key) {
    case Qt.Key_Up: scroll_to(view, view.contentY - 40); return true
    case Qt.Key_Down: scroll_to(view, view.contentY + 40); return true
    case Qt.Key_PageUp: scroll_to(view, view.contentY - view.height * 0.9); return true
    case Qt.Key_PageDown: scroll_to(view, view.contentY + view.height * 0.9); return true
    case Qt.Key_Home: scroll_to(view, 0); return true
    case Qt.Key_End: scroll_to(view, view.contentHeight); return true
    }
    return false
}
