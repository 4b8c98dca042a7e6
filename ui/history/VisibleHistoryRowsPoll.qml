import QtQuick
import Rararodar.Ui

// Every 100 ms, publishes which history rows the visible area of `list` needs, also when unchanged:
// the logic reads them to decide which thumbnails to load.
Timer {
    required property Flickable list
    signal published(int first, int count)

    interval: 100
    repeat: true
    running: true
    onTriggered: {
        const rows = UiGeometry.visible_history_rows(Math.max(0, list.contentY - list.originY), list.height)
        published(rows.first, rows.count)
    }
}
