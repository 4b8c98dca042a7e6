import QtQuick
import Rararodar.Ui

// Keeps the control that takes the keyboard focus inside a scrolling form in view, so Tab never leaves the
// focus on a field scrolled out of sight. A control taller than the view shows its top.
QtObject {
    id: revealer
    required property Flickable flickable
    required property Item content

    function reveal(item: Item): void {
        let inside = item
        while (inside && inside !== content)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(flickable, 0, 0).y
        flickable.contentY = SettingsGeometry.reveal_offset(flickable.contentY, top,
                                                            Math.min(item.height, flickable.height - 16),
                                                            flickable.height, flickable.contentHeight, 8)
    }

    readonly property Connections focus_watch: Connections {
        target: revealer.content.Window.window
        function onActiveFocusItemChanged(): void { revealer.reveal(revealer.content.Window.activeFocusItem) }
    }
}
