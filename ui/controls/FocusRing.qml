import QtQuick
import Rararodar.Ui

// The keyboard focus ring of a control that draws its own frame (a switch's track, a combo box's box):
// 2 px of the window's accent as on the buttons, 2 px outside the frame, so it also shows on a frame
// that is itself filled or outlined with the accent.
Rectangle {
    required property Item frame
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
