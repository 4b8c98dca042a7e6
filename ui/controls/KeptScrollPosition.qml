import QtQuick
import ".."

// Keeps how far `flickable` is scrolled in the window, under `key`, so that a content built again after the
// window was hidden shows the view where the user left it; `restored` follows once the view is back there.
// The window forgets the positions when the page changes, as a page shown anew starts at its top.
QtObject {
    id: position
    required property Flickable flickable
    required property string key
    property bool restoring: true
    signal restored()

    // Only the main window keeps positions; in any other window the view simply starts at its top.
    readonly property MainWindow window_item: flickable ? flickable.Window.window as MainWindow : null
    readonly property var kept: window_item ? window_item.kept_scroll_offsets : null

    // A view kept hidden behind another page keeps no position: the window forgot it at the page change.
    function save(): void {
        if (!restoring && kept && flickable.visible)
            kept[key] = flickable.contentY - flickable.originY
    }
    function restore(): void {
        if (kept && kept[key] !== undefined) {
            const last = Math.max(0, flickable.contentHeight - flickable.height)
            flickable.contentY = flickable.originY + Math.min(Math.max(0, kept[key]), last)
        }
        restoring = false
        restored()
    }
    // A view that shows again after it was kept hidden: where the window keeps it, else at its top.
    function show_again(): void {
        if (!kept || kept[key] === undefined)
            flickable.contentY = flickable.originY
        restore()
    }

    // On the turn after the view was built, once its rows and heights are there.
    property Timer restore_timer: Timer {
        interval: 1
        running: true
        onTriggered: position.restore()
    }
    property Connections scrolled: Connections {
        target: position.flickable
        function onContentYChanged(): void { position.save() }
    }
}
