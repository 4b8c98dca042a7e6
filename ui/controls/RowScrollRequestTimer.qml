import QtQuick

// Scrolls `list` so that row `request` is fully shown, one turn after the request was made, then
// reports `handled` so that the owner sets the request back to -1. The list places the row itself: its
// rows do not start at a content position of zero once rows were added above the view.
Timer {
    required property ListView list
    property int request: -1
    signal handled()

    interval: 1
    repeat: true
    running: request >= 0
    onTriggered: {
        if (request < list.count)
            list.positionViewAtIndex(request, ListView.Contain)
        handled()
    }
}
