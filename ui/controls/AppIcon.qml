import QtQuick

// One stroked icon from Icons.js, scaled from its 24 x 24 view box to `size`.
//
// Painted into an image at the window's pixel ratio: an image is clipped like the rest of the scene
// (a row out of a list's view, a page behind the keyboard help) and stays whole on a scaled screen,
// where the software scene graph draws a shape, or a layer holding one, shifted or not at all.
Canvas {
    id: icon
    property string path: ""
    property real size: 24
    property color stroke_color: "#000000"
    property real stroke_width: 1.6
    property bool filled: false              // the path is a filled outline, drawn without a stroke

    width: size
    height: size
    visible: path !== ""
    Accessible.role: Accessible.Graphic

    onPathChanged: requestPaint()
    onSizeChanged: requestPaint()
    onStroke_colorChanged: requestPaint()
    onStroke_widthChanged: requestPaint()
    onFilledChanged: requestPaint()

    onPaint: {
        const context = getContext("2d")
        context.reset()
        if (icon.path === "")
            return
        // The path is laid out in the view box; the stroke keeps its width in the item's units.
        context.scale(icon.size / 24, icon.size / 24)
        context.path = icon.path
        context.setTransform(1, 0, 0, 1, 0, 0)
        if (icon.filled) {
            context.fillStyle = icon.stroke_color
            context.fill()
        } else {
            context.lineWidth = icon.stroke_width
            context.lineCap = "round"
            context.lineJoin = "round"
            context.strokeStyle = icon.stroke_color
            context.stroke()
        }
    }
}
