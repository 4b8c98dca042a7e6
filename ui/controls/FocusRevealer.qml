import QtQuick
import Rararodar.Ui

// Keeps the control that takes the keyboard focus inside a scrolling form in view, so Tab never leaves the
// focus on a field scrolled out of sight. A control taller than the view shows its top.
Connections {
    id: revealer
    required property Flickable flickable
    required property Item content

    target: content.Window.window
    function onActiveFocusItemChanged() {
        const item = revealer.content.Window.activeFocusItem
        let inside = item
        while (inside && inside !== revealer.content)
            inside = inside.parent
        if (!inside)
            return
        const view = revealer.flickable
        const top = item.mapToItem(view, 0, 0).y
        view.contentY = SettingsGeometry.reveal_offset(view.contentY, top, Math.min(item.height, view.height - 16),
                                                       view.height, view.contentHeight, 8)
    }
}
