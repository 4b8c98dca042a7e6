import QtQuick
import Rararodar.Ui

// Every 100 ms while `list` is on the screen, publishes which history rows its visible area needs, also when
// unchanged: the logic reads them to decide which thumbnails to load. A hidden window's page wakes nobody.
Timer {
    required property Flickable list
    signal published(int first, int count)

    interval: 100
    repeat: true
    running: list.visible && list.Window.window !== null && list.Window.window.visible
    onTriggered: {
        const rows = UiGeometry.visible_history_rows(Math.max(0, list.contentY - list.originY), list.height)
        published(rows.first, rows.count)
    }
}
