import QtQuick
import QtQuick.Controls

// The vertical bar of a list or a flickable, there only while the content runs past the view: the style's bar
// stays in place, unseen, while nothing scrolls, and takes the presses on the strip along the right edge. A
// screen reader reads it by the name of the view it scrolls.
ScrollBar {
    id: bar
    visible: policy !== ScrollBar.AlwaysOff && size < 1
    Accessible.name: bar.parent ? bar.parent.Accessible.name : ""
}
