import QtQuick
import Rararodar.Ui

// Scrolls `list` so that row `request` is fully shown, one turn after the request was made, then
// reports `handled` so that the owner sets the request back to -1.
Timer {
    required property Flickable list
    required property real row_height
    property int request: -1
    signal handled()

    interval: 1
    repeat: true
    running: request >= 0
    onTriggered: {
        list.contentY = UiGeometry.scroll_offset_showing_row(request, row_height, list.contentY, list.height)
        handled()
    }
}
