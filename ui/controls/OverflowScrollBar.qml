import QtQuick
import QtQuick.Controls
import Rararodar.Ui

// The vertical bar of a list or a flickable, there only while the content runs past the view: the style's bar
// stays in place, unseen, while nothing scrolls, and takes the presses on the strip along the right edge.
// A screen reader reads it by the name of the view it scrolls, and learns where the view's rows went after a
// scroll: moving the content moves no row by its own geometry, so the toolkit reports no row as moved.
ScrollBar {
    id: bar
    visible: policy !== ScrollBar.AlwaysOff && size < 1
    Accessible.name: bar.parent ? bar.parent.Accessible.name : ""
    onPositionChanged: {
        const view = bar.parent as Flickable
        if (view)
            AccessibleAnnouncer.content_moved(view.contentItem)
    }
}
