import QtQuick
import QtQuick.Controls

// The vertical bar of a list or a flickable, there only while the content runs past the view: the style's bar
// stays in place, unseen, while nothing scrolls, and takes the presses on the strip along the right edge.
ScrollBar {
    visible: policy !== ScrollBar.AlwaysOff && size < 1
}
