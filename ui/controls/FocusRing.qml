import QtQuick
import QtQuick.Templates as T
import Rararodar.Ui

// The keyboard focus ring of a control that draws its own frame (a switch's track, a combo box's box):
// 2 px of the window's accent as on the buttons, 2 px outside the frame, so it also shows on a frame
// that is itself filled or outlined with the accent.
//
// Given a toolkit control (`focus_owner`), it shows while the control holds the keys, unless a click put them
// there. The toolkit's own cue (visualFocus) shows only a focus that Tab brought, so keys given back after a
// dialog, a list or a page change would sit on a control that draws nothing, and the next Space act unseen.
Rectangle {
    required property Item frame
    property T.Control focus_owner: null
    visible: focus_owner !== null && focus_owner.activeFocus && focus_owner.focusReason !== Qt.MouseFocusReason
    readonly property UiPalette palette_record: WindowPalette.of(Window.window)

    objectName: "focus_ring"
    // On whole pixels, so its 2 px stay sharp whatever fraction the frame was laid out at.
    x: Math.round(frame.x) - 4
    y: Math.round(frame.y) - 4
    width: Math.round(frame.width) + 8
    height: Math.round(frame.height) + 8
    radius: (frame instanceof Rectangle ? (frame as Rectangle).radius : 0) + 4
    color: "transparent"
    border.width: 2
    border.color: palette_record ? palette_record.palette_accent : "transparent"
}
