import QtQuick

// The pointer-sensitive area over the parts of a history entry. It acts on nothing itself: a left click
// raises row_activated on release, a right press row_context_menu_requested with the window y of the
// area's bottom edge, any other press row_pressed. Each reads the row's properties at the moment of the
// event, so a delegate reused for another item reports the new one.
MouseArea {
    id: area

    property int row_index: -1
    property string row_item_id: ""
    property bool row_pinned: false
    readonly property bool hovered: containsMouse

    signal row_activated(int index, string item_id, bool pinned)
    signal row_context_menu_requested(int index, string item_id, bool pinned, real y)
    signal row_pressed(int index, string item_id)

    // The area's position in window coordinates.
    function absolute_position(): point {
        return parent ? parent.mapToItem(null, x, y) : Qt.point(x, y)
    }

    hoverEnabled: true
    acceptedButtons: Qt.AllButtons

    onPressed: (mouse) => {
        if (mouse.button === Qt.RightButton)
            row_context_menu_requested(row_index, row_item_id, row_pinned, absolute_position().y + height)
        else
            row_pressed(row_index, row_item_id)
    }
    onClicked: (mouse) => {
        if (mouse.button === Qt.LeftButton)
            row_activated(row_index, row_item_id, row_pinned)
    }
}
