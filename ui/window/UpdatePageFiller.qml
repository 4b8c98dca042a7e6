import QtQuick

// Takes the free height below the update page; draws nothing.
Item {
    readonly property real layout_minimum_height: 0
    readonly property real layout_preferred_height: 0
    readonly property real layout_maximum_height: Infinity
    readonly property real layout_stretch: 1
}
